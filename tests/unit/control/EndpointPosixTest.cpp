// What only Linux has: the private folder's rules, the choice of folder
// from the environment, stale sockets, and the peer's credentials.
#include "control/ControlClient.h"
#include "control/ControlServer.h"
#include "control/PrivateFolderPosix.h"

#include "TempFolder.h"
#include "TestEndpoint.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <grp.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace steprig {
namespace {

constexpr uid_t kNobody = 65534;

ControlRequest Status() {
    ControlRequest r;
    r.folder = "/";
    r.method = "status";
    return r;
}

ControlAnswer Out(const std::string& out) {
    ControlAnswer a;
    a.out = out;
    return a;
}

CallHooks Driving(ControlServer& server) {
    CallHooks hooks;
    hooks.whileWaiting = [&server] { server.Service(); };
    hooks.sliceMs = 1;
    return hooks;
}

TEST(ControlFolder, OnlyAPrivateFolderOfThisUserIsUsed) {
    test::TempFolder temp;
    const std::string good = temp.Path("good");
    ASSERT_EQ(mkdir(good.c_str(), 0700), 0);
    struct Case {
        std::string name;
        std::function<void(const std::string&)> make;
        std::string reason; // empty: usable
    };
    const Case cases[] = {
        {"private", [](const std::string& p) { mkdir(p.c_str(), 0700); }, ""},
        {"open", [](const std::string& p) { mkdir(p.c_str(), 0755); },
         "is open to other users (mode 755"},
        {"group",
         [](const std::string& p) {
             mkdir(p.c_str(), 0710);
             chmod(p.c_str(), 0710);
         },
         "is open to other users"},
        {"link", [&](const std::string& p) { (void)!symlink(good.c_str(), p.c_str()); },
         "is a symbolic link"},
        {"file", [](const std::string& p) { test::WriteBytes(p, "x"); }, "is not a folder"},
        {"foreign",
         [](const std::string& p) {
             mkdir(p.c_str(), 0700);
             (void)!chown(p.c_str(), kNobody, kNobody);
         },
         "belongs to another user"},
    };
    for (const Case& c : cases) {
        const std::string path = temp.Path(c.name);
        c.make(path);
        std::string reason;
        EXPECT_EQ(MakePrivateFolder(path, reason), c.reason.empty()) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
        // Nothing is loosened or taken over to make it fit.
        ControlServer server{
            [](const ControlRequest&, const ServeContext&) { return ControlAnswer{}; }};
        EXPECT_EQ(server.OpenAt(path), c.reason.empty()) << c.name;
    }
    // A missing folder is made with its missing parents, all 0700.
    const std::string deep = temp.Path("state/Steprig");
    std::string reason;
    ASSERT_TRUE(MakePrivateFolder(deep, reason)) << reason;
    struct stat info {};
    ASSERT_EQ(stat(temp.Path("state").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(ControlFolder, TheRuntimeFolderComesFirstThenTheStateFolder) {
    struct Case {
        const char* runtime;
        const char* state;
        const char* home;
        std::string folder;
    };
    const Case cases[] = {
        {"/run/user/7", "/st", "/home/ana", "/run/user/7/Steprig"},
        {"relative", "/st", "/home/ana", "/st/Steprig/control"},
        {nullptr, "/st", "/home/ana", "/st/Steprig/control"},
        {"", "/st", "/home/ana", "/st/Steprig/control"},
        {nullptr, nullptr, "/home/ana", "/home/ana/.local/state/Steprig/control"},
        {nullptr, "relative", "/home/ana", "/home/ana/.local/state/Steprig/control"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
        ScopedEnv state("XDG_STATE_HOME", c.state);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(EndpointFolderFromEnvironment("Steprig", "/nonexistent"), c.folder);
    }
}

TEST(ControlFolder, TheDefaultEndpointIsServedAndFoundThroughTheEnvironment) {
    test::TempFolder temp;
    ScopedEnv runtime("XDG_RUNTIME_DIR", temp.Root().c_str());
    // No folder yet: the client neither finds nor makes one.
    EXPECT_EQ(CallEndpoint("Steprig", Status()).result, ControlCall::Result::kNoEndpoint);
    EXPECT_TRUE(temp.Entries().empty());
    ControlServer server{
        [](const ControlRequest&, const ServeContext&) { return Out("served\n"); }};
    ASSERT_TRUE(server.Open("Steprig")) << server.Reason();
    const ControlCall call = CallEndpoint("Steprig", Status(), Driving(server));
    ASSERT_EQ(call.result, ControlCall::Result::kAnswered) << call.reason;
    EXPECT_EQ(call.answer.out, "served\n");
}

TEST(ControlFolder, WithoutARuntimeFolderTheStateFolderHoldsAPrivateOneOfItsOwn) {
    // Steprig's state folder may be open to read (other files live there);
    // the endpoint gets a private folder inside it.
    test::TempFolder temp;
    ASSERT_EQ(mkdir(temp.Path("Steprig").c_str(), 0755), 0);
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv state("XDG_STATE_HOME", temp.Root().c_str());
    ControlServer server{
        [](const ControlRequest&, const ServeContext&) { return Out("served\n"); }};
    ASSERT_TRUE(server.Open("Steprig")) << server.Reason();
    struct stat info {};
    ASSERT_EQ(lstat(temp.Path("Steprig/control").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(CallEndpoint("Steprig", Status(), Driving(server)).answer.out, "served\n");
}

// Without XDG_RUNTIME_DIR (cron, ssh) the login manager's folder of the
// user is taken when it is there and the user's own and private; the state
// folder after that. Server and client use the same rule.
TEST(ControlFolder, WithoutTheVariableTheLoginFolderComesBeforeTheStateFolder) {
    test::TempFolder logins;
    const std::string mine = logins.Path(std::to_string(geteuid()));
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv state("XDG_STATE_HOME", "/st");
    struct Case {
        const char* name;
        mode_t mode; // 0: absent
        bool foreign;
        bool taken;
    };
    const Case cases[] = {
        {"absent", 0, false, false},
        {"private", 0700, false, true},
        {"open", 0755, false, false},
        {"foreign", 0700, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rmdir(mine.c_str());
        if (c.mode) {
            ASSERT_EQ(mkdir(mine.c_str(), c.mode), 0);
            ASSERT_EQ(chmod(mine.c_str(), c.mode), 0);
            if (c.foreign) {
                ASSERT_EQ(chown(mine.c_str(), kNobody, kNobody), 0);
            }
        }
        EXPECT_EQ(EndpointFolderFromEnvironment("Rig2", logins.Root()),
                  c.taken ? mine + "/Rig2" : "/st/Rig2/control");
    }
    rmdir(mine.c_str());
}

// A folder above the endpoint's that another user may change (not sticky)
// could have the endpoint's folder swapped under it: it is refused, on
// both sides; a sticky one like /tmp is not.
TEST(ControlFolder, AFolderAboveThatAnotherUserCanChangeIsRefused) {
    test::TempFolder temp;
    struct Case {
        const char* name;
        mode_t mode;
        bool usable;
    };
    const Case cases[] = {
        {"shared", 0777, false},
        {"group", 0770, false},
        {"sticky", 01777, true},
        {"plain", 0755, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string parent = temp.Path(c.name);
        ASSERT_EQ(mkdir(parent.c_str(), 0700), 0);
        ASSERT_EQ(chmod(parent.c_str(), c.mode), 0);
        const std::string folder = parent + "/Steprig";
        std::string reason;
        EXPECT_EQ(MakePrivateFolder(folder, reason), c.usable) << reason;
        if (!c.usable) {
            EXPECT_NE(reason.find(parent + " (above " + folder + ") can be changed by another"),
                      std::string::npos)
                << reason;
        }
        ControlServer server{[](const ControlRequest&, const ServeContext&) { return Out(""); }};
        EXPECT_EQ(server.OpenAt(folder), c.usable) << server.Reason();
        if (c.usable)
            continue;
        ScopedEnv runtime("XDG_RUNTIME_DIR", parent.c_str());
        EXPECT_EQ(CallEndpoint("Steprig", Status()).result, ControlCall::Result::kNoEndpoint);
    }
}

// A link on the way to the endpoint's folder counts with the folder it sits
// in: another user who can change that folder, or who owns the link, could
// point it elsewhere, so it is refused however safe the folder it names.
TEST(ControlFolder, EveryLinkOnTheWayIsCheckedWhereItSits) {
    test::TempFolder temp;
    const std::string real = temp.Path("real");
    ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((real + "/Steprig").c_str(), 0700), 0);
    struct Case {
        const char* name;
        mode_t mode;         // of the folder the link sits in
        bool othersLink;     // the link belongs to another user
        const char* refusal; // empty: usable
    };
    const Case cases[] = {
        {"plain", 0755, false, ""},
        {"sticky", 01777, false, ""},
        {"shared", 0777, false, "can be changed by another user"},
        {"foreign", 01777, true, "is a link of another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.othersLink && geteuid() != 0)
            continue; // only root can give a link away
        const std::string sits = temp.Path(c.name);
        ASSERT_EQ(mkdir(sits.c_str(), 0700), 0);
        const std::string link = sits + "/run";
        // Relative, and through a second link in a safe folder: each is
        // followed as the system follows it.
        ASSERT_EQ(symlink("../real", link.c_str()), 0);
        const std::string first = temp.Path(std::string(c.name) + "-to");
        ASSERT_EQ(symlink(link.c_str(), first.c_str()), 0);
        if (c.othersLink) {
            ASSERT_EQ(lchown(link.c_str(), kNobody, kNobody), 0);
        }
        ASSERT_EQ(chmod(sits.c_str(), c.mode), 0);
        const std::string folder = first + "/Steprig";
        std::string reason;
        const bool usable = c.refusal[0] == '\0';
        EXPECT_EQ(CheckPrivateFolder(folder, reason), usable) << reason;
        if (!usable) {
            EXPECT_NE(reason.find(c.refusal), std::string::npos) << reason;
            EXPECT_NE(reason.find(c.othersLink ? link : sits), std::string::npos) << reason;
        }
        ControlServer server{[](const ControlRequest&, const ServeContext&) { return Out(""); }};
        EXPECT_EQ(server.OpenAt(folder), usable) << server.Reason();
        ASSERT_EQ(chmod(sits.c_str(), 0700), 0);
    }
}

// A server of this user that takes no connections for now (stopped, or
// busy in a long step): once its backlog is full a client says it is busy,
// never that another user serves.
TEST(ControlEndpoint, AFullBacklogIsBusyNotAnotherUser) {
    test::TestEndpoint endpoint;
    ControlServer server{[](const ControlRequest&, const ServeContext&) { return Out(""); }};
    ASSERT_TRUE(server.OpenAt(endpoint.Where())) << server.Reason();
    const std::string path = SocketPath(endpoint.Where());
    std::vector<int> waiting;
    for (int k = 0; k < 1000; ++k) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            break;
        }
        waiting.push_back(fd);
    }
    ASSERT_LT(waiting.size(), 1000u);
    const ControlCall call = CallEndpointAt(endpoint.Where(), Status());
    EXPECT_EQ(call.result, ControlCall::Result::kBusy);
    EXPECT_NE(call.reason.find("takes no more connections"), std::string::npos) << call.reason;
    for (const int fd : waiting)
        close(fd);
    // Served again, it takes the waiting ones and answers.
    for (int k = 0; k < 10; ++k)
        server.Service();
    EXPECT_EQ(CallEndpointAt(endpoint.Where(), Status(), Driving(server)).answer.out, "");
    EXPECT_EQ(CallEndpointAt(endpoint.Where(), Status(), Driving(server)).result,
              ControlCall::Result::kAnswered);
}

// A socket file as a crashed server leaves it: bound, then closed.
void LeaveStaleSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

TEST(ControlEndpoint, AStaleSocketIsReplacedAndRemovedOnClose) {
    test::TestEndpoint endpoint;
    const std::string path = SocketPath(endpoint.Where());
    LeaveStaleSocket(path);
    // Nothing listens: the client does not wait for it.
    EXPECT_EQ(CallEndpointAt(endpoint.Where(), Status()).result, ControlCall::Result::kNoEndpoint);
    {
        ControlServer server{
            [](const ControlRequest&, const ServeContext&) { return Out("fresh\n"); }};
        ASSERT_TRUE(server.OpenAt(endpoint.Where())) << server.Reason();
        const ControlCall call = CallEndpointAt(endpoint.Where(), Status(), Driving(server));
        EXPECT_EQ(call.answer.out, "fresh\n");
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

// Forks a child that becomes nobody and runs body; its pid.
pid_t ForkAsNobody(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(100);
        _exit(body());
    }
    return child;
}

// The test's parent folder must let nobody pass through to the endpoint.
std::string Parent(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

TEST(ControlEndpoint, AnotherUsersClientIsRefusedWhateverTheModes) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    test::TestEndpoint endpoint;
    int handled = 0;
    ControlServer server{[&](const ControlRequest&, const ServeContext&) {
        ++handled;
        return Out("moved\n");
    }};
    ASSERT_TRUE(server.OpenAt(endpoint.Where())) << server.Reason();
    // Modes that would let anyone in: only the credentials keep them out.
    ASSERT_EQ(chmod(endpoint.Where().c_str(), 0777), 0);
    ASSERT_EQ(chmod(SocketPath(endpoint.Where()).c_str(), 0777), 0);
    ControlRequest move = Status();
    move.method = "move";
    move.params = {{"actuator", "1"}, {"steps", "100"}};
    const std::string request = EncodeRequest(move);
    const std::string path = SocketPath(endpoint.Where());
    // The child connects and sends; exit 0 when it was let in, 1 when not.
    ASSERT_EQ(chmod(Parent(endpoint.Where()).c_str(), 0755), 0);
    const pid_t child = ForkAsNobody([&] {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return 101;
        (void)!send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char answer[512] = {};
        std::size_t got = 0;
        for (ssize_t n; (n = recv(fd, answer + got, sizeof answer - 1 - got, 0)) > 0;)
            got += static_cast<std::size_t>(n);
        return std::strstr(answer, "serves only its own user") ? 1 : 0;
    });
    int status = -1;
    for (int k = 0; k < 500; ++k) {
        server.Service();
        if (waitpid(child, &status, WNOHANG) == child)
            break;
        usleep(10000);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(server.Connections(), 0u);
}

TEST(ControlEndpoint, TheClientBelievesNoServerOfAnotherUser) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    test::TestEndpoint endpoint;
    ASSERT_EQ(chown(endpoint.Where().c_str(), kNobody, kNobody), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The child serves as nobody until its pipe closes.
    ASSERT_EQ(chmod(Parent(endpoint.Where()).c_str(), 0755), 0);
    const pid_t child = ForkAsNobody([&] {
        close(ready[0]);
        ControlServer server{
            [](const ControlRequest&, const ServeContext&) { return Out("fake\n"); }};
        if (!server.OpenAt(endpoint.Where()))
            return 101;
        chmod(endpoint.Where().c_str(), 0777);
        (void)!write(ready[1], "r", 1);
        for (int k = 0; k < 1000; ++k) {
            server.Service();
            usleep(5000);
        }
        return 0;
    });
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    const ControlCall call = CallEndpointAt(endpoint.Where(), Status());
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(call.result, ControlCall::Result::kFailed);
    EXPECT_NE(call.reason.find("served by another user"), std::string::npos) << call.reason;
}

} // namespace
} // namespace steprig
