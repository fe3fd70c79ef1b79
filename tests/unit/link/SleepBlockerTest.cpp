// The link holds the sleep blocker for exactly the time of each move, however
// the move ends, and lets it go before any message is shown.
#include "LinkFixture.h"

namespace steprig::test {
namespace {

// Writes its calls into the operator's events, so that their order against
// the busy cursor and the messages shows.
class RecordingBlocker : public ISleepBlocker {
public:
    explicit RecordingBlocker(std::vector<std::string>& events) : m_events(events) {}
    void Hold() override { m_events.push_back("hold"); }
    void Release() override { m_events.push_back("release"); }

private:
    std::vector<std::string>& m_events;
};

struct HoldCase {
    const char* name;
    PeerScript script;
    int axis;
    bool stopAtFirstSleep;
    int result;
    std::vector<std::string> events;
};

void PrintTo(const HoldCase& c, std::ostream* os) {
    *os << c.name;
}

class SleepBlockerTest : public LinkFixture, public ::testing::WithParamInterface<HoldCase> {
protected:
    RecordingBlocker m_blocker{m_op.m_events};
};

const std::vector<std::string> kHeldMove = {"begin wait", "hold", "release", "end wait"};

TEST_P(SleepBlockerTest, HeldForTheMoveOnly) {
    const HoldCase& c = GetParam();
    m_link.SetSleepBlocker(&m_blocker);
    Connect(c.script);
    m_clock.m_sliceStepMs = 1000;
    m_clock.m_onSleep = [&](int) {
        if (c.stopAtFirstSleep)
            m_link.RequestStop();
    };
    EXPECT_EQ(m_link.SendMove(c.axis, 250, 100), c.result);
    EXPECT_EQ(PortFolded(m_op.m_events), c.events);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, SleepBlockerTest,
    ::testing::Values(
        HoldCase{"Finished", {}, 0, false, 1, kHeldMove},
        HoldCase{"Stopped", {}, 1, true, 1, kHeldMove},
        HoldCase{"GivenUp", {{}, kSilent}, 2, false, 0,
                 {"begin wait", "hold", "release", "end wait", "connection lost",
                  std::string("message: ") + kNoAnswerText}},
        HoldCase{"HungUp", {{}, 0, 1}, 3, false, 0,
                 {"begin wait", "hold", "release", "end wait", "connection lost",
                  std::string("message: ") + kNoAnswerText}},
        // An actuator that does not exist sends nothing and moves nothing.
        HoldCase{"NoSuchActuator", {}, 4, false, 1, {"begin wait", "end wait"}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(SleepBlockerDefault, InstalledBlockerIsTheDefaultOfNewLinks) {
    std::vector<std::string> events;
    RecordingBlocker blocker(events);
    ISleepBlocker* const platform = PlatformSleepBlocker();
    EXPECT_EQ(DefaultSleepBlocker(), platform);
    InstallSleepBlocker(&blocker);
    EXPECT_EQ(DefaultSleepBlocker(), &blocker);
    InstallSleepBlocker(nullptr);
    EXPECT_EQ(DefaultSleepBlocker(), platform);
}

TEST(SleepBlockerDefault, NotConnectedHoldsNothing) {
    std::vector<std::string> events;
    RecordingBlocker blocker(events);
    FakeClock clock;
    FakeOperator op;
    CActuatorTable table;
    CSerialPort port;
    CControllerLink link(table, port, op, clock);
    link.SetSleepBlocker(&blocker);
    EXPECT_EQ(link.SendMove(0, 100, 50), 0);
    EXPECT_TRUE(events.empty());
}

} // namespace
} // namespace steprig::test
