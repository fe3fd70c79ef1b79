/*
 * Checks saving and reading the position file through SavePositions and ReadPositions. Saving
 * writes the four counters as CRLF lines, needs no connection, and reports failure to create or
 * write to the operator while an old file keeps its bytes. Reading first asks the operator one
 * question that shows the clamped targets. After a yes it drives each actuator by the difference
 * from where it stands, using only the lines present in the file. Without a connection nothing is
 * asked or moved, and a give-up by the link ends the rest quietly.
 */
#include "motion/PositionCommands.h"

#include "FailingSave.h"
#include "FakeOperator.h"
#include "MotionFakes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace steprig::test {
namespace {

constexpr int kSpeed = 33;

struct PositionCommandsFixture : ::testing::Test {
    TempFolder dir;
    CActuatorTable table;
    RecordingSender link{table};
    CMotion motion{table, link};
    FakeOperator op;

    // Writes the bytes to a fresh file and reads it back. As the cases show, this returns false
    // when the file can't be opened or the link is not connected, and true otherwise, even after a
    // no.
    bool Read(const std::string& bytes) {
        const std::string path = dir.Path("pos.txt");
        WriteBytes(path, bytes);
        return ReadPositions(path, table, motion, link, op, kSpeed);
    }
};

TEST_F(PositionCommandsFixture, SaveWritesCountersSilently) {
    // 20000 lies beyond the limit and is saved as it stands, not clamped.
    const int pos[kActuators] = {120, 0, -35, 20000};
    for (int i = 0; i < kActuators; ++i)
        table.m_nPos[i] = pos[i];
    link.connected = false; // saving needs no controller
    SavePositions(dir.Path("pos.txt"), table, op);
    EXPECT_EQ(ReadBytes(dir.Path("pos.txt")), "120\r\n0\r\n-35\r\n20000\r\n");
    EXPECT_TRUE(op.m_messages.empty());
}

TEST_F(PositionCommandsFixture, SaveReportsCreateAndWriteFailures) {
    // A path in a missing folder gives "Can't create file".
    SavePositions(dir.Path("missing/pos.txt"), table, op);

    const std::string path = dir.Path("pos.txt");
    WriteBytes(path, "old\r\n");
    {
        FailingSave failing(path);
        SavePositions(path, table, op);
    }
    EXPECT_EQ(op.m_messages, (std::vector<std::string>{"Can't create file", "Can't write file"}));
    EXPECT_EQ(ReadBytes(path), "old\r\n");
}

TEST_F(PositionCommandsFixture, ReadAsksThenMovesByDifferences) {
    table.m_nPos[0] = 100;
    table.m_nPos[3] = 20000; // beyond the limit: driven back to it
    // The targets are clamped before the question is asked. Actuator 0 moves by 20, from 100 to
    // 120.
    EXPECT_TRUE(Read("120\r\n0\r\n-35\r\n20000\r\n"));
    EXPECT_EQ(op.m_questions, std::vector<std::string>{"Set positions to 120,0,-35,10000 ?"});
    EXPECT_EQ(link.moves,
              (std::vector<Move>{
                  {0, 20, kSpeed}, {1, 0, kSpeed}, {2, -35, kSpeed}, {3, -10000, kSpeed}}));
    EXPECT_EQ(table.m_nPos[3], 10000);
    EXPECT_TRUE(op.m_messages.empty());
}

TEST_F(PositionCommandsFixture, QuestionShowsClampedTargets) {
    table.m_dMin[1] = -25;
    table.m_dMax[1] = 25;
    table.m_nRange[1] = 50000;
    // Range 50000 over -25..25 puts actuator 1's limits at ±25000, so 99999 is shown as 25000.
    table.DeriveLimits();
    op.m_answer = false;
    // -2147483649 is beyond an int yet is read and clamped to -10000 rather than refused.
    EXPECT_TRUE(Read("25000\n99999\n-99999\n-2147483649\n"));
    EXPECT_EQ(op.m_questions,
              std::vector<std::string>{"Set positions to 10000,25000,-10000,-10000 ?"});
}

TEST_F(PositionCommandsFixture, AnswerNoMovesNothing) {
    op.m_answer = false;
    // A no still returns true: the file was read and the question asked.
    EXPECT_TRUE(Read("1\n2\n3\n4\n"));
    EXPECT_EQ(op.m_questions.size(), 1u);
    EXPECT_TRUE(link.moves.empty());
}

// Only the targets read from the file are clamped and driven to: an actuator
// whose line is missing is not moved, even where it stands beyond a limit
// (a home outside the range puts it there).
TEST_F(PositionCommandsFixture, MissingLinesKeepActuatorsWhereTheyAre) {
    const int pos[kActuators] = {5, 6, -15000, 20000};
    for (int i = 0; i < kActuators; ++i)
        table.m_nPos[i] = pos[i];
    EXPECT_TRUE(Read("50\n"));
    EXPECT_EQ(op.m_questions, std::vector<std::string>{"Set positions to 50,6,-15000,20000 ?"});
    EXPECT_EQ(link.moves, (std::vector<Move>{{0, 45, kSpeed}}));
    EXPECT_EQ(table.m_nPos[2], -15000);
    EXPECT_EQ(table.m_nPos[3], 20000);

    op.m_questions.clear();
    link.moves.clear();
    // An empty file leaves every actuator where it stands: the question shows the current counters
    // and nothing is sent.
    EXPECT_TRUE(Read(""));
    EXPECT_EQ(op.m_questions, std::vector<std::string>{"Set positions to 50,6,-15000,20000 ?"});
    EXPECT_TRUE(link.moves.empty());

    // A line that is there is clamped, whoever stands where.
    op.m_questions.clear();
    // Actuators 0 and 1 already stand at 50 and 6 and get zero moves; -15000 clamps to -10000, a
    // move of 5000.
    EXPECT_TRUE(Read("50\n6\n-15000\n"));
    EXPECT_EQ(op.m_questions, std::vector<std::string>{"Set positions to 50,6,-10000,20000 ?"});
    EXPECT_EQ(link.moves, (std::vector<Move>{{0, 0, kSpeed}, {1, 0, kSpeed}, {2, 5000, kSpeed}}));
}

TEST_F(PositionCommandsFixture, NotConnectedReadsButNeitherAsksNorMoves) {
    link.connected = false;
    // The file is read but the result is false, and there is neither question nor message.
    EXPECT_FALSE(Read("1\n2\n3\n4\n"));
    EXPECT_TRUE(op.m_questions.empty());
    EXPECT_TRUE(op.m_messages.empty());
    EXPECT_TRUE(link.moves.empty());
}

TEST_F(PositionCommandsFixture, UnopenableFileIsReported) {
    EXPECT_FALSE(ReadPositions(dir.Path("none.txt"), table, motion, link, op, kSpeed));
    EXPECT_EQ(op.m_messages, std::vector<std::string>{"Can't open file"});
    EXPECT_TRUE(op.m_questions.empty());
    EXPECT_TRUE(link.moves.empty());
}

TEST_F(PositionCommandsFixture, GiveUpDuringSetStopsTheRest) {
    // The second move drops the link, so actuators 2 and 3 get no moves.
    link.giveUpAt = 2;
    EXPECT_TRUE(Read("1\n2\n3\n4\n"));
    EXPECT_EQ(link.moves, (std::vector<Move>{{0, 1, kSpeed}, {1, 2, kSpeed}}));
    EXPECT_EQ(table.m_nPos[2], 0);
    EXPECT_TRUE(op.m_messages.empty()); // the link shows its own, once
}

} // namespace
} // namespace steprig::test
