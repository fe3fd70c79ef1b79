// The real steprig-sim binary, spoken to through its symlink.
#include "SimRunner.h"
#include "SimStateCheck.h"
#include "WireLog.h"
#include "sim/SimTiming.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace steprig::test {
namespace {

// Queries the channel's status until it answers 0; returns all answers.
SimBytes PollStatus(int fd, const SimBytes& query) {
    SimBytes answers;
    // At most 50 queries, each waiting up to 2 s for one byte, with 2 ms between busy answers.
    for (int i = 0; i < 50; ++i) {
        WriteBytes(fd, query);
        const SimBytes answer = ReadBytes(fd, 1, 2000);
        answers.insert(answers.end(), answer.begin(), answer.end());
        // No answer or an unexpected byte count also ends polling, so the caller's check on the
        // last answer catches it.
        if (answer.size() != 1 || answer[0] == 0)
            break;
        usleep(2000);
    }
    return answers;
}

// Opens the client side once the simulator has dropped the previous
// client's exclusive claim.
int OpenUnclaimed(const std::string& link) {
    // Up to 100 tries 10 ms apart, roughly one second in all.
    for (int i = 0; i < 100; ++i) {
        const int fd = OpenClient(link);
        int exclusive = 1;
        // TIOCGEXCL reports whether the terminal is still in exclusive mode; a descriptor that
        // opens but still sees the mode set is closed and retried.
        if (fd >= 0 && ioctl(fd, TIOCGEXCL, &exclusive) == 0 && !exclusive)
            return fd;
        if (fd >= 0)
            close(fd);
        usleep(10000);
    }
    return -1;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

TEST(SimProcessTest, ServesTwoSessionsAndCleansUpOnSigterm) {
    SimRunner sim;
    ASSERT_TRUE(sim.Start()) << sim.Output();
    // PtyPath comes from the simulator's first stdout line and must be a device path.
    EXPECT_EQ(sim.PtyPath().rfind("/dev/", 0), 0u) << sim.PtyPath();

    int fd = OpenClient(sim.Link());
    ASSERT_GE(fd, 0);
    // The first client claims exclusive use, so the second session shows that the simulator clears
    // the claim after a close.
    ASSERT_EQ(ioctl(fd, TIOCEXCL), 0);
    const SimBytes move = {0x40, 0x52, 0xC0, 0xD2, 0xC0, 0xED, 0xC0,
                           0xE4, 0xC0, 0xD6, 0x83, 0xC0, 0xF3, 0x85};
    ASSERT_TRUE(WriteBytes(fd, move));
    // Gives the simulator time to take in the move before the first status query.
    usleep(15000);
    const SimBytes answers = PollStatus(fd, {0xC0, 0xD3});
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back(), 0);
    close(fd);

    // A plain OpenClient could fail or race while the old claim is still in place, hence the
    // retrying open.
    fd = OpenUnclaimed(sim.Link());
    ASSERT_GE(fd, 0) << "the first client's exclusive claim outlived its close";
    const SimBytes rest = {0x40, 0x53, 0x40, 0x72, 0xC0, 0xF2};
    ASSERT_TRUE(WriteBytes(fd, rest));
    // The second session expects exactly one answer byte, 0.
    EXPECT_EQ(ReadBytes(fd, 1, 2000), SimBytes{0});
    close(fd);

    ASSERT_EQ(sim.Stop(SIGTERM), 0);
    EXPECT_FALSE(Exists(sim.Link()));
    // The final output must carry the state line for pos3, written when the simulator ends.
    EXPECT_NE(sim.Output().find("pos3=-5\n"), std::string::npos) << sim.Output();

    // status_queries counts every poll of the first session plus the one query in the second.
    EXPECT_EQ(StateMismatches(sim.State(), {{"pos1", "0"},
                                            {"pos3", "-5"},
                                            {"connect_a", "0"},
                                            {"connect_b", "0"},
                                            {"steps_cmds", "1"},
                                            {"status_queries", std::to_string(answers.size() + 1)},
                                            {"errors", "0"}}),
              "");

    // Rebuilds the received stream in order: the move, one query pair per answer, then the second
    // session's bytes; the log must match exactly.
    SimBytes sent;
    for (size_t i = 0; i < answers.size(); ++i)
        sent.insert(sent.end(), {0xC0, 0xD3});
    sent.insert(sent.begin(), move.begin(), move.end());
    sent.insert(sent.end(), rest.begin(), rest.end());
    EXPECT_EQ(sim.LogBytes("rx"), HexList(sent));
    // Sent bytes are all poll answers followed by the second session's single 0.
    SimBytes received = answers;
    received.push_back(0);
    EXPECT_EQ(sim.LogBytes("tx"), HexList(received));
}

TEST(SimProcessTest, HangsUpAfterTheGivenBytes) {
    SimRunner sim;
    // Six bytes are written but the simulator hangs up after four, so the state shows four bytes
    // received and no status query.
    ASSERT_TRUE(sim.Start({"--hangup-after", "4", "--quiet"})) << sim.Output();
    const int fd = OpenClient(sim.Link());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WriteBytes(fd, {0x40, 0x52, 0xC0, 0xD2, 0x40, 0x53}));
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    // The client side reports a hang-up once the simulator closes its end.
    EXPECT_TRUE(p.revents & POLLHUP);
    std::uint8_t byte = 0;
    // After the hang-up a read returns 0 or fails, never a byte.
    EXPECT_LE(read(fd, &byte, 1), 0);
    close(fd);

    ASSERT_EQ(sim.Stop(SIGTERM), 0);
    auto state = sim.State();
    EXPECT_EQ(state["hung_up"], "1");
    EXPECT_EQ(state["bytes_rx"], "4");
    EXPECT_EQ(state["status_queries"], "0");
    // With --quiet the only output line is the pseudo-terminal path.
    EXPECT_EQ(sim.Output(), sim.PtyPath() + "\n"); // --quiet
}

TEST(SimProcessTest, LineRateSpacesTheBytes) {
    SimRunner sim;
    ASSERT_TRUE(sim.Start({"--line-rate"})) << sim.Output();
    const int fd = OpenClient(sim.Link());
    ASSERT_GE(fd, 0);
    SimBytes burst;
    for (int i = 0; i < 10; ++i)
        burst.insert(burst.end(), {0x40, 0x52});
    burst.insert(burst.end(), {0x40, 0x53, 0x40, 0x53});
    ASSERT_TRUE(WriteBytes(fd, burst));
    // The two status queries at the end of the burst each get a 0.
    EXPECT_EQ(ReadBytes(fd, 2, 2000), (SimBytes{0, 0}));
    close(fd);
    ASSERT_EQ(sim.Stop(SIGINT), 0);

    // Each direction keeps the line's schedule: the k-th byte passes no
    // earlier than k byte times after the first. One byte may follow a late
    // one closer than a byte time, but the line never runs faster than
    // 57600 baud (the log rounds to the microsecond).
    double first[2] = {-1, -1};
    int count[2] = {0, 0};
    for (const std::string& line : sim.LogLines()) {
        double seconds = 0;
        char direction[3] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %2s", &seconds, direction), 2) << line;
        // d is 1 for sent (tx) lines and 0 for received lines.
        const int d = direction[0] == 't';
        if (first[d] < 0)
            first[d] = seconds;
        // Example: the tenth received byte (count 9) must be at least nine byte gaps after the
        // first, less one microsecond for the log's rounding.
        EXPECT_GE(seconds - first[d], count[d] * kSimByteGapMs / 1000.0 - 0.000001) << line;
        ++count[d];
    }
    // 24 received bytes are the ten pairs plus two status queries; 2 answers go out.
    EXPECT_EQ(count[0], 24);
    EXPECT_EQ(count[1], 2);
}

// Behind a latency timer the answers wait in the adapter: the first for the
// whole latency after its query came, the second leaves with it.
TEST(SimProcessTest, LatencyHoldsBackWhatItSends) {
    SimRunner sim;
    ASSERT_TRUE(sim.Start({"--latency", "40"})) << sim.Output();
    const int fd = OpenClient(sim.Link());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WriteBytes(fd, {0x40, 0x53, 0x40, 0x53}));
    EXPECT_EQ(ReadBytes(fd, 2, 2000), (SimBytes{0, 0}));
    close(fd);
    ASSERT_EQ(sim.Stop(SIGINT), 0);

    std::vector<double> rx, tx;
    for (const std::string& line : sim.LogLines()) {
        double seconds = 0;
        char direction[3] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %2s", &seconds, direction), 2) << line;
        (direction[0] == 't' ? tx : rx).push_back(seconds);
    }
    // Four bytes in and two answers out.
    ASSERT_EQ(rx.size(), 4u);
    ASSERT_EQ(tx.size(), 2u);
    // The first answer leaves no earlier than 40 ms after the second byte of its query.
    EXPECT_GE(tx[0] - rx[1], 0.040);
    // The second answer is held back and leaves with the first, so both share one timestamp.
    EXPECT_EQ(tx[1], tx[0]);
}

TEST(SimProcessTest, RefusesToReplaceARegularFile) {
    SimRunner sim;
    // A regular file sits at the link path before Start.
    std::ofstream(sim.Link()) << "keep";
    EXPECT_FALSE(sim.Start());
    // Start failed, but the child still exists; Stop reaps it and reports its exit status 1.
    EXPECT_EQ(sim.Stop(SIGTERM), 1);
    std::string content;
    std::ifstream(sim.Link()) >> content;
    EXPECT_EQ(content, "keep");
}

} // namespace
} // namespace steprig::test
