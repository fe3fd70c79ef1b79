// The reader against journals cut short at every byte of their last records
// and with bytes changed: it gives the last whole record or says why not.
#include "journal/JournalRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace steprig::test {
namespace {

JournalState State(long long seq, int p0, int axis = -1, int to = 0) {
    JournalState s;
    s.seq = seq;
    s.pos[0] = p0;
    s.pos[1] = -7;
    s.pos[2] = 2147483647;
    s.pos[3] = -2147483647 - 1;
    s.axis = axis;
    if (axis >= 0) {
        s.from = s.pos[axis];
        s.to = to;
    }
    CActuatorTable table;
    table.m_dMin[1] = -0.1;
    table.m_nBacklash[2] = -100;
    s.table = StampOf(table);
    return s;
}

// A run of a move: at, in flight, at, in flight, at.
std::vector<JournalState> MoveRun() {
    return {State(1, 0), State(2, 0, 0, 100), State(3, 100), State(4, 100, 0, 150), State(5, 150)};
}

void ExpectSame(const JournalState& got, const JournalState& want) {
    EXPECT_EQ(got.seq, want.seq);
    for (int i = 0; i < kActuators; ++i)
        EXPECT_EQ(got.pos[i], want.pos[i]) << i;
    EXPECT_EQ(got.axis, want.axis);
    EXPECT_EQ(got.from, want.from);
    EXPECT_EQ(got.to, want.to);
    EXPECT_TRUE(got.table == want.table);
}

TEST(JournalReader, RecordsRoundTrip) {
    for (const JournalState& s : MoveRun()) {
        const std::string line = EncodeRecord(s);
        ASSERT_EQ(line.back(), '\n');
        JournalState back;
        ASSERT_TRUE(DecodeRecord(line.substr(0, line.size() - 1), &back)) << line;
        ExpectSame(back, s);
    }
}

// Every prefix that ends inside the last two records reads as the last
// record wholly before the cut.
TEST(JournalReader, CutAtEveryByteGivesTheLastWholeRecord) {
    const std::vector<JournalState> run = MoveRun();
    std::string bytes;
    std::vector<std::size_t> ends;
    for (const JournalState& s : run) {
        bytes += EncodeRecord(s);
        ends.push_back(bytes.size());
    }
    for (std::size_t cut = ends[run.size() - 3]; cut <= bytes.size(); ++cut) {
        std::size_t whole = 0;
        while (whole + 1 < ends.size() && ends[whole + 1] <= cut)
            ++whole;
        const JournalRead r = ReadJournal(bytes.substr(0, cut));
        ASSERT_EQ(r.status, JournalStatus::Ok) << "cut at " << cut;
        ExpectSame(r.state, run[whole]);
    }
}

// A changed byte in the last record makes it a write cut short: the one
// before it counts. A changed byte in an earlier record, followed by whole
// ones, is damage the reader names.
TEST(JournalReader, FlippedBytes) {
    const std::vector<JournalState> run = MoveRun();
    std::string bytes;
    std::vector<std::size_t> starts;
    for (const JournalState& s : run) {
        starts.push_back(bytes.size());
        bytes += EncodeRecord(s);
    }
    const unsigned char flips[] = {0x01, 0x80, 0xFF};
    for (std::size_t at = starts[run.size() - 2]; at < bytes.size(); ++at) {
        for (unsigned char mask : flips) {
            std::string damaged = bytes;
            damaged[at] = static_cast<char>(damaged[at] ^ mask);
            const JournalRead r = ReadJournal(damaged);
            const bool inLast = at >= starts.back();
            const bool lastNewline = at == bytes.size() - 1;
            if (inLast || lastNewline) {
                // The last line is no record: the one before it is the state.
                ASSERT_EQ(r.status, JournalStatus::Ok) << at;
                ExpectSame(r.state, run[run.size() - 2]);
            } else if (damaged[at] == '\n' || bytes[at] == '\n') {
                // A line split or joined: whatever it reads as, never a
                // record other than the ones written.
                if (r.status == JournalStatus::Ok) {
                    ASSERT_GE(r.state.seq, 1) << at;
                    ExpectSame(r.state, run[static_cast<std::size_t>(r.state.seq - 1)]);
                }
            } else {
                ASSERT_EQ(r.status, JournalStatus::Damaged) << at;
                EXPECT_EQ(r.reason, "a record before the last one is damaged");
            }
        }
    }
}

TEST(JournalReader, WhatIsNoJournal) {
    const std::string one = EncodeRecord(State(1, 0));
    const std::string two = EncodeRecord(State(2, 5));
    struct Case {
        const char* name;
        std::string bytes;
        JournalStatus status;
        const char* reason;
    } cases[] = {
        {"empty", "", JournalStatus::Empty, ""},
        {"first record cut", one.substr(0, 20), JournalStatus::Damaged, "it holds no whole record"},
        {"tag cut", "SR", JournalStatus::Damaged, "it holds no whole record"},
        {"another format", "[positions]\n1=0\n", JournalStatus::Damaged,
         "it is in an unknown format"},
        {"binary", std::string("\0\0\0\0", 4), JournalStatus::Damaged,
         "it is in an unknown format"},
        {"out of order", two + one, JournalStatus::Damaged, "its records are out of order"},
        {"repeated", one + one, JournalStatus::Damaged, "its records are out of order"},
    };
    for (const Case& c : cases) {
        const JournalRead r = ReadJournal(c.bytes);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.reason, c.reason) << c.name;
    }
}

// Whole lines with a valid checksum that still are no state of the program.
TEST(JournalReader, RecordsThatCannotBeAState) {
    JournalState s = State(1, 0, 0, 100);
    s.from = 5; // a chunk that does not start at its counter
    EXPECT_FALSE(DecodeRecord(EncodeRecord(s).substr(0, EncodeRecord(s).size() - 1), &s));
    JournalState t = State(1, 0);
    t.axis = 4;
    const std::string line = EncodeRecord(t);
    EXPECT_FALSE(DecodeRecord(line.substr(0, line.size() - 1), &t));
}

} // namespace
} // namespace steprig::test
