// Sequence files: the lines kept, and each way a file is refused with the
// line that is wrong.

#include "script/Sequence.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace steprig {
namespace {

// Parsed keeps LoadSequence's three outputs together, so each test can check the result, the kept
// lines and the message in one value.
struct Parsed {
    bool ok;
    std::vector<SequenceLine> lines;
    std::string error;
};

// The text is written byte for byte to seq.txt in a fresh temporary folder and then loaded. The
// folder lives only for this call.
Parsed Parse(const std::string& text) {
    test::TempFolder dir;
    test::WriteBytes(dir.Path("seq.txt"), text);
    Parsed p;
    p.ok = LoadSequence(dir.Path("seq.txt"), &p.lines, &p.error);
    // The messages name the file as it was given.
    const std::string prefix = dir.Path("");
    // rfind(prefix, 0) is 0 only when the message starts with the folder's path. Cutting that path
    // leaves "seq.txt:N: ...", so the expected messages below don't depend on where the folder is.
    // A message without the prefix is kept whole.
    if (p.error.rfind(prefix, 0) == 0)
        p.error.erase(0, prefix.size());
    return p;
}

TEST(Sequence, KeepsCommandsWithTheirLineNumbers) {
    const Parsed p = Parse("# scan\n\n  move 1 100\r\n\twait 0.5\n  # indented comment\n"
                           "move --to 2 -50\nsave out file.txt  \nread  in.txt\nhome\n"
                           "set 1 2 3 4\nstatus");
    ASSERT_TRUE(p.ok) << p.error;
    const int numbers[] = {3, 4, 6, 7, 8, 9, 10, 11};
    const Verb verbs[] = {Verb::Move, Verb::Wait, Verb::Move, Verb::Save,
                          Verb::Read, Verb::Home, Verb::Set,  Verb::Status};
    // The size is asserted first, so the loop never indexes past the eight entries of numbers and
    // verbs.
    ASSERT_EQ(p.lines.size(), 8u);
    for (std::size_t i = 0; i < p.lines.size(); ++i) {
        EXPECT_EQ(p.lines[i].number, numbers[i]);
        EXPECT_EQ(p.lines[i].command.verb, verbs[i]);
    }
    EXPECT_DOUBLE_EQ(p.lines[1].command.seconds, 0.5);
    EXPECT_TRUE(p.lines[2].command.target);
    // The space inside the name is kept and the two trailing spaces are not. In the next check,
    // the doubled space after read is dropped.
    EXPECT_EQ(p.lines[3].command.file, "out file.txt");
    EXPECT_EQ(p.lines[4].command.file, "in.txt");
}

// A goto's name is the rest of the line, spaces inside kept.
TEST(Sequence, GotoTakesTheRestOfTheLine) {
    // The two spaces after goto and the one at the end are dropped.
    const Parsed p = Parse("goto  sample 3 (annealed) \n");
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.lines.size(), 1u);
    EXPECT_EQ(p.lines[0].command.verb, Verb::Goto);
    EXPECT_EQ(p.lines[0].command.name, "sample 3 (annealed)");
}

// --clamp is kept by move, set and read; a read's comes before its file
// name, which is the rest of the line.
TEST(Sequence, KeepsClamp) {
    // Clamp stands before the actuator for move and after the four targets for set. The last read
    // has nothing after the flag.
    const Parsed p =
        Parse("move --clamp 1 900\nset 1 2 3 4 --clamp\nread --clamp far away.pos\nread --clamp\n");
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.lines.size(), 4u);
    EXPECT_TRUE(p.lines[0].command.clamp);
    EXPECT_TRUE(p.lines[1].command.clamp);
    EXPECT_TRUE(p.lines[2].command.clamp);
    EXPECT_EQ(p.lines[2].command.file, "far away.pos");
    // Alone it is the file's name.
    EXPECT_FALSE(p.lines[3].command.clamp);
    EXPECT_EQ(p.lines[3].command.file, "--clamp");
}

TEST(Sequence, RefusesTheFirstBadLine) {
    struct Case {
        const char* name;
        std::string text;
        const char* error; // the whole message, or its start
    };
    // "move 1 " is 7 characters, so the second line has 10000 characters before its newline, ten
    // times the limit the message names.
    const std::string longLine = "move 1 " + std::string(10000 - 7, '1') + "\n";
    // Explicit lengths and a separate one-character string put raw bytes and a NUL into the second
    // line; a NUL inside a literal would end a C string there.
    const std::string binary = std::string("move 1 1\n\x7f"
                                           "ELF\x02\x01\x01",
                                           12) +
                               std::string(1, '\0') + "rest";
    // Each text fails on one line, and the expected message names that line. Only the message's
    // start is compared.
    const Case cases[] = {
        {"unknown", "move 1 1\nfly 2\n", "seq.txt:2: unknown command \"fly\""},
        {"garbage amount", "\n\nmove 1 10mm\n", "seq.txt:3: \"10mm\" is not a whole number"},
        {"range", "move 9 1\n", "seq.txt:1: actuator \"9\" is not 1 ... 4"},
        {"option", "move 1 1 --speed 5\n", "seq.txt:1: option \"--speed\" is not allowed"},
        {"nested", "run other.txt\n", "seq.txt:1: a sequence cannot run another"},
        {"wait", "wait -1\n", "seq.txt:1: \"-1\" is not a number of seconds"},
        {"wait text", "wait soon\n", "seq.txt:1: \"soon\" is not a number of seconds"},
        {"save bare", "save   \n", "seq.txt:1: too few arguments"},
        {"long line", "# first\n" + longLine, "seq.txt:2: line longer than 1000 characters"},
        {"binary", binary, "seq.txt:2: not a line of text"},
        {"nul", std::string("home\0\n", 6), "seq.txt:1: not a line of text"},
        {"bare cr", "home\rmove 1 1\n", "seq.txt:1: not a line of text"},
        {"goto bare", "goto  \n", "seq.txt:1: goto NAME"},
        {"mark", "mark here\n", "seq.txt:1: mark is not a step of a sequence"},
        {"limits", "limits 1 0 5\n", "seq.txt:1: limits is not a step of a sequence"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed p = Parse(c.text);
        EXPECT_FALSE(p.ok);
        // rfind with position 0 is a prefix test: 0 means the message begins with c.error.
        EXPECT_EQ(p.error.rfind(c.error, 0), 0u) << p.error;
    }
}

TEST(Sequence, LongestLineIsKept) {
    // The 8 characters of "move 1 1" plus kSequenceLineMax - 8 spaces make a line exactly
    // kSequenceLineMax long. One more space makes it too long.
    const std::string line = "move 1 1" + std::string(kSequenceLineMax - 8, ' ');
    EXPECT_TRUE(Parse(line + "\n").ok);
    EXPECT_FALSE(Parse(line + " \n").ok);
}

TEST(Sequence, MissingFileSaysSo) {
    std::vector<SequenceLine> lines;
    std::string error;
    // The folder doesn't exist. The message starts with the path exactly as given, not stripped as
    // in Parse.
    EXPECT_FALSE(LoadSequence("/nonexistent/seq.txt", &lines, &error));
    EXPECT_EQ(error.rfind("/nonexistent/seq.txt: cannot be read", 0), 0u) << error;
}

} // namespace
} // namespace steprig
