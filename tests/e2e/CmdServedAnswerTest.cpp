// steprig-cmd against a server that answers badly: an answer that says
// "done" for a save without the positions to write is a failure, not a save.

#include "CmdSession.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

namespace steprig::e2e {
namespace {

// Serves one answer to every request on the endpoint of `folder`, until
// destroyed.
class OneAnswerServer {
public:
    // The folder is created without checking the result, so an existing one is fine. A Unix stream
    // socket is then bound at folder + "/control" and listens. The serving thread starts only when
    // both bind and listen succeed, and Ok reports exactly that.
    OneAnswerServer(const std::string& folder, std::string answer) : m_answer(std::move(answer)) {
        mkdir(folder.c_str(), 0700);
        m_fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address was zeroed and the copy stops one byte short of sun_path, so a path that is
        // too long is cut off but stays terminated.
        std::strncpy(address.sun_path, (folder + "/control").c_str(), sizeof address.sun_path - 1);
        m_ok = bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               listen(m_fd, 8) == 0;
        if (m_ok)
            m_thread = std::thread([this] { Serve(); });
    }
    ~OneAnswerServer() {
        // Shutting the listening socket down makes the blocked accept in Serve fail, so Serve
        // returns and the join below cannot hang.
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
        if (m_thread.joinable())
            m_thread.join();
    }
    bool Ok() const { return m_ok; }

private:
    void Serve() {
        for (;;) {
            const int c = accept(m_fd, nullptr, nullptr);
            if (c < 0)
                return;
            std::string got;
            char buf[4096];
            ssize_t n;
            // Requests are framed by an "end" line. Each time the buffered text holds "\nend\n",
            // the buffer is emptied and the fixed answer is written once, so every request on one
            // connection gets its own answer.
            while ((n = read(c, buf, sizeof buf)) > 0) {
                got.append(buf, static_cast<std::size_t>(n));
                if (got.find("\nend\n") != std::string::npos) {
                    got.clear();
                    if (write(c, m_answer.data(), m_answer.size()) < 0)
                        break;
                }
            }
            close(c);
        }
    }

    std::string m_answer;
    int m_fd = -1;
    bool m_ok = false;
    std::thread m_thread;
};

TEST(CmdServedAnswer, ASaveAnsweredWithoutPositionsIsNotDone) {
    CmdSession s("");
    ASSERT_TRUE(s.Start());
    // The server is put where the child's XDG_RUNTIME_DIR points, which is the endpoint folder
    // that steprig-cmd is given by Environment.
    OneAnswerServer server(s.Environment().at("XDG_RUNTIME_DIR") + "/Steprig",
                           "steprig-control 3.0\nexit 0\nout \nerr \nend\n");
    ASSERT_TRUE(server.Ok());
    const CmdResult r = s.Run({"save", "p.txt"}, 20000);
    // Exit code 2 means the save failed.
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("answered no positions for p.txt"), std::string::npos) << r.err;
    struct stat st {};
    // Stat must fail, which means p.txt was never created.
    EXPECT_NE(stat(s.WorkFile("p.txt").c_str(), &st), 0);
}

} // namespace
} // namespace steprig::e2e
