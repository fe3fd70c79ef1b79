// The engine against a front end that only takes events in its own loop:
// what a request tells the operator arrives in order on the front end's
// thread with the rig as it stood then, a question holds the request until
// it is answered, and the engine is busy until the end has been taken.
#include "rig/MoveEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace steprig {
namespace {

// Records each call, the thread it came on and the counter the front end
// is shown at that moment.
class FrontOperator : public IOperator {
public:
    void ShowMessage(const std::string& text) override { Note("message " + text); }
    bool AskYesNo(const std::string& text) override {
        Note("ask " + text);
        return answer;
    }
    void BeginWait() override { Note("begin"); }
    void EndWait() override { Note("end"); }
    void ShowProgress(int axis, int position) override {
        Note("progress " + std::to_string(axis) + " " + std::to_string(position));
    }
    void ConnectionLost() override { Note("lost"); }

    void Note(const std::string& what) {
        calls.push_back(what + " @" + std::to_string(engine->Shown().table.m_nPos[0]));
        offThread += std::this_thread::get_id() != front;
    }

    MoveEngine* engine = nullptr;
    std::thread::id front = std::this_thread::get_id();
    bool answer = true;
    std::vector<std::string> calls;
    int offThread = 0;
};

struct EngineFixture : testing::Test {
    EngineFixture() {
        op.engine = &engine;
        engine.SnapshotBy([this] {
            RigSnapshot shot;
            shot.table = table;
            return shot;
        });
        engine.WakeBy([this] { ++wakes; });
    }
    // The front end's loop: takes events until the engine is free.
    void RunUntilFree() {
        while (engine.Busy()) {
            engine.TakeEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    FrontOperator op;
    MoveEngine engine{op};
    CActuatorTable table; // written by the request only, on the engine's thread
    std::atomic<int> wakes{0};
};

TEST_F(EngineFixture, EventsArriveInOrderOnTheFrontThreadWithTheRigAsItStoodThen) {
    bool ended = false;
    ASSERT_TRUE(engine.Start(
        [this] {
            IOperator& relay = engine.Operator();
            table.m_nPos[0] = 0;
            relay.BeginWait();
            table.m_nPos[0] = 300; // the counter holds the move's end
            relay.ShowProgress(0, 100);
            relay.ShowProgress(0, 200);
            relay.ConnectionLost();
            table.m_nPos[0] = 200;
            relay.EndWait();
            relay.ShowMessage("gave up");
        },
        [&] { ended = true; }));
    EXPECT_TRUE(engine.Busy());
    EXPECT_FALSE(engine.Start([] {}));
    RunUntilFree();
    EXPECT_TRUE(ended);
    EXPECT_EQ(op.calls,
              (std::vector<std::string>{"begin @0", "progress 0 100 @300", "progress 0 200 @300",
                                        "lost @300", "end @200", "message gave up @200"}));
    EXPECT_EQ(op.offThread, 0);
    EXPECT_GT(wakes, 0);
    EXPECT_EQ(engine.Shown().table.m_nPos[0], 200);
    // Free again: the next request runs.
    EXPECT_TRUE(engine.Start([] {}));
    RunUntilFree();
}

TEST_F(EngineFixture, AQuestionHoldsTheRequestUntilTheFrontEndAnswers) {
    for (const bool yes : {true, false}) {
        op.answer = yes;
        op.calls.clear();
        std::atomic<bool> after{false};
        bool got = !yes;
        ASSERT_TRUE(engine.Start([&] {
            got = engine.Operator().AskYesNo("go on?");
            after = true;
        }));
        // The question waits for the front end's loop, however long that is.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(after);
        EXPECT_TRUE(op.calls.empty());
        RunUntilFree();
        EXPECT_TRUE(after);
        EXPECT_EQ(got, yes);
        EXPECT_EQ(op.calls, std::vector<std::string>{"ask go on? @0"});
    }
}

TEST_F(EngineFixture, CallsFromTheFrontThreadReachTheOperatorAtOnce) {
    engine.Operator().ShowMessage("start");
    EXPECT_TRUE(engine.Operator().AskYesNo("take?"));
    EXPECT_EQ(op.calls, (std::vector<std::string>{"message start @0", "ask take? @0"}));
    EXPECT_EQ(wakes, 0);
}

// A front end that ends while a question is open is not kept waiting: the
// question is answered No and the engine's thread ends.
TEST(MoveEngine, ClosingWithAQuestionOpenAnswersNo) {
    FrontOperator op;
    std::atomic<int> asked{0};
    std::atomic<bool> answer{true};
    {
        MoveEngine engine(op);
        op.engine = &engine;
        engine.WakeBy([&] { ++asked; });
        ASSERT_TRUE(engine.Start([&] { answer = engine.Operator().AskYesNo("wait?"); }));
        while (asked == 0)
            std::this_thread::yield();
    }
    EXPECT_FALSE(answer);
    EXPECT_TRUE(op.calls.empty());
}

} // namespace
} // namespace steprig
