// The reader against journals cut short at every byte of their last records
// and with bytes changed: a cut is a torn write and gives the last whole
// record; a changed whole line, anywhere, is damage, named by its number.
#include "journal/JournalRecord.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace steprig::test {
namespace {

JournalState State(long long seq, int p0, int axis = -1, int to = 0) {
    JournalState s;
    s.seq = seq;
    s.pos[0] = p0;
    s.pos[1] = 7;
    s.pos[2] = 10000;
    s.pos[3] = -10000;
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
    std::vector<JournalState> states = MoveRun();
    JournalState wide = State(6, 0);
    wide.pos[2] = 2147483647;
    wide.pos[3] = -2147483647 - 1;
    states.push_back(wide);
    for (const JournalState& s : states) {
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

// A changed byte anywhere in the last two records, their line ends
// included, is damage: the file's very last line end changed too, since a
// cut append leaves no byte after a whole record.
TEST(JournalReader, FlippedBytesAreDamage) {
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
            ASSERT_EQ(r.status, JournalStatus::Damaged) << at;
            const std::size_t line = at < starts.back() ? run.size() - 1 : run.size();
            // A line end turned into another byte joins two lines: the
            // joined one is the first of them.
            const std::size_t named = bytes[at] == '\n' && at < bytes.size() - 1 ? line : line;
            EXPECT_EQ(r.reason, "record " + std::to_string(named) + " is damaged") << at;
        }
    }
}

// Zero bytes past the last line end are what a power cut may leave: passed
// over as a torn write. Zero bytes in a whole line are damage.
TEST(JournalReader, ZeroBytes) {
    const std::string one = EncodeRecord(State(1, 0));
    const std::string two = EncodeRecord(State(2, 5));
    JournalRead r = ReadJournal(one + two + std::string(4096, '\0'));
    ASSERT_EQ(r.status, JournalStatus::Ok);
    EXPECT_EQ(r.state.seq, 2);
    r = ReadJournal(one + std::string(4096, '\0') + "\n" + two);
    ASSERT_EQ(r.status, JournalStatus::Damaged);
    EXPECT_EQ(r.reason, "record 2 is damaged");
}

// What follows the last line end passes for a cut append only when an
// append cut short can leave it: the start of a record, then zero bytes.
// The last record in flight 1000 -> 1100 with its line end changed in any
// way must not read as the record before it (1000, nothing in flight).
TEST(JournalReader, WhatATornAppendCanLeave) {
    const std::string before = EncodeRecord(State(1, 1000));
    const std::string last = EncodeRecord(State(2, 1000, 0, 1100));
    const std::string body = last.substr(0, last.size() - 1);
    const std::size_t crcAt = body.rfind(' ') + 1;
    std::string wrongCrc = body;
    wrongCrc[crcAt] = wrongCrc[crcAt] == '0' ? '1' : '0';
    struct Case {
        const char* name;
        std::string rest; // after `before`
        bool torn;
    } cases[] = {
        {"nothing", "", true},
        {"the tag cut", "SR", true},
        {"cut inside a number", body.substr(0, 12), true},
        {"cut after a space", body.substr(0, body.find(' ', 8) + 1), true},
        {"cut inside the checksum", body.substr(0, crcAt + 3), true},
        {"whole but for its line end", body, true},
        {"cut, then zero bytes", body.substr(0, 40) + std::string(512, '\0'), true},
        {"zero bytes only", std::string(512, '\0'), true},
        {"zero bytes, then more", body.substr(0, 40) + std::string(8, '\0') + "7", false},
        {"a wrong checksum digit", wrongCrc.substr(0, crcAt + 1), false},
        {"a whole record with a wrong checksum", wrongCrc, false},
        {"line end as a carriage return", body + "\r", false},
        {"line end as a space", body + " ", false},
        {"a byte after the checksum", body + "J", false},
        {"another tag", "SRX", false},
        {"a letter in a number", body.substr(0, 8) + "x", false},
        {"text of another program", "hello", false},
        {"more fields than a record", body + " 0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JournalRead r = ReadJournal(before + c.rest);
        if (c.torn) {
            ASSERT_EQ(r.status, JournalStatus::Ok) << r.reason;
            EXPECT_EQ(r.state.seq, 1);
        } else {
            ASSERT_EQ(r.status, JournalStatus::Damaged);
            EXPECT_EQ(r.reason, "record 2 is damaged");
        }
    }
    // Every other value of the last line end: damage, never the record
    // before. A zero byte there is what a power cut leaves of an unwritten
    // line end: a torn write, as above.
    for (int b = 1; b < 256; ++b) {
        if (b == '\n')
            continue;
        const JournalRead r = ReadJournal(before + body + static_cast<char>(b));
        EXPECT_EQ(r.status, JournalStatus::Damaged) << b;
    }
}

TEST(JournalReader, WhatIsNoJournal) {
    const std::string one = EncodeRecord(State(1, 0));
    const std::string two = EncodeRecord(State(2, 5));
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "the file is empty"},
        {"first record cut", one.substr(0, 20), "it holds no whole record"},
        {"tag cut", "SR", "it holds no whole record"},
        {"another format", "[positions]\n1=0\n", "it is in an unknown format"},
        {"binary", std::string("\0\0\0\0", 4), "it is in an unknown format"},
        {"out of order", two + one, "record 2 cannot be: the record numbers do not rise"},
        {"repeated", one + one, "record 2 cannot be: the record numbers do not rise"},
    };
    for (const Case& c : cases) {
        const JournalRead r = ReadJournal(c.bytes);
        EXPECT_EQ(r.status, JournalStatus::Damaged) << c.name;
        EXPECT_EQ(r.reason, c.reason) << c.name;
    }
}

// Whole lines with a valid checksum that still are no state of the program:
// damage, with the reason.
TEST(JournalReader, RecordsThatCannotBeAState) {
    struct Case {
        const char* name;
        std::function<void(JournalState&)> spoil;
        const char* reason;
    } cases[] = {
        {"far off the table", [](JournalState& s) { s.pos[0] = 2000000000; },
         "actuator #1 stands at 2000000000, outside its limits -10000 ... 10000"},
        {"a huge chunk", [](JournalState& s) { s.to = s.from + 1000000; },
         "a chunk of 1000000 steps"},
        {"a chunk that starts elsewhere", [](JournalState& s) { s.from = 5; },
         "its chunk does not start at the position of actuator #1"},
        {"a fifth actuator", [](JournalState& s) { s.axis = 4; }, "it names actuator #5 as moving"},
    };
    for (const Case& c : cases) {
        JournalState s = State(1, 0, 0, 100);
        c.spoil(s);
        const std::string line = EncodeRecord(s);
        JournalState back;
        EXPECT_TRUE(DecodeRecord(line.substr(0, line.size() - 1), &back)) << c.name;
        const JournalRead r = ReadJournal(EncodeRecord(State(0, 0)) + line);
        EXPECT_EQ(r.status, JournalStatus::Damaged) << c.name;
        EXPECT_EQ(r.reason, std::string("record 2 cannot be: ") + c.reason) << c.name;
    }
}

// A file larger than the program ever keeps is read from its tail: the cut
// line at the tail's start is passed over.
TEST(JournalReader, TailStartsAtTheFirstLineEnd) {
    const std::string one = EncodeRecord(State(1, 0));
    const std::string two = EncodeRecord(State(2, 5));
    const JournalRead r = ReadJournal(one.substr(7) + two, true);
    ASSERT_EQ(r.status, JournalStatus::Ok);
    EXPECT_EQ(r.state.seq, 2);
}

} // namespace
} // namespace steprig::test
