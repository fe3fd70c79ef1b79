// The command line: what each request parses to, and the refusals, each
// with the words of its reason.

#include "script/Command.h"

#include "Words.h"

#include <gtest/gtest.h>

#include <sstream>

namespace steprig {
namespace {

// Each case gives the fields ParseArguments must fill; actuators are written 1 ... 4 on the
// command line and stored from 0, so "move 4 -100" expects actuator 3.
TEST(Arguments, ParsesEachCommand) {
    struct Case {
        const char* line;
        Verb verb;
        int actuator, steps;
        bool target, units;
        double amountUnits;
    };
    // The cases reach the edges: -2147483648, the lowest int, parses as a step count; a --units
    // move leaves steps at 0 and carries its amount in amountUnits (12.5, and -0.001 from
    // "-1e-3"); options may follow the arguments or come before the verb, with "--" before it.
    const Case cases[] = {
        {"status", Verb::Status, 0, 0, false, false, 0},
        {"move 1 500", Verb::Move, 0, 500, false, false, 0},
        {"move 4 -100", Verb::Move, 3, -100, false, false, 0},
        {"move --to 2 -2147483648", Verb::Move, 1, -2147483648LL, true, false, 0},
        {"move 3 12.5 --units --to", Verb::Move, 2, 0, true, true, 12.5},
        {"move 1 -1e-3 --units", Verb::Move, 0, 0, false, true, -0.001},
        {"home", Verb::Home, 0, 0, false, false, 0},
        {"--json --speed 7 -- move 1 -5", Verb::Move, 0, -5, false, false, 0},
    };
    // SCOPED_TRACE tags each failure with its command line, and the first failed parse ends the
    // test with its error before any field is compared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Invocation inv;
        std::string error;
        ASSERT_TRUE(ParseArguments(Words(c.line), &inv, &error)) << error;
        EXPECT_EQ(inv.command.verb, c.verb);
        EXPECT_EQ(inv.command.actuator, c.actuator);
        EXPECT_EQ(inv.command.steps, c.steps);
        EXPECT_EQ(inv.command.target, c.target);
        EXPECT_EQ(inv.command.units, c.units);
        EXPECT_DOUBLE_EQ(inv.command.amountUnits, c.amountUnits);
    }
}

// set takes one target per actuator, the int maximum 2147483647 included; --port is written 1 ...
// 16 and stored as an index, so 16 becomes 15; --config both sets the file and marks configGiven.
TEST(Arguments, TakesOptionsAndFiles) {
    Invocation inv;
    std::string error;
    ASSERT_TRUE(ParseArguments(Words("set 1 -2 3 2147483647 --port 16 --speed 100 --config "
                                     "a.txt --json --accept-positions"),
                               &inv, &error))
        << error;
    EXPECT_EQ(inv.command.verb, Verb::Set);
    const int expected[] = {1, -2, 3, 2147483647};
    for (int i = 0; i < kActuators; ++i)
        EXPECT_EQ(inv.command.targets[i], expected[i]);
    EXPECT_EQ(inv.options.portIndex, 15);
    EXPECT_EQ(inv.options.speed, 100);
    EXPECT_EQ(inv.options.config, "a.txt");
    EXPECT_TRUE(inv.options.json && inv.options.acceptPositions && inv.options.configGiven);

    // After "--", a file name starting with '-' and holding a space is taken whole by each verb
    // that takes a file; the words are passed as a list, so the space stays inside one argument.
    for (const char* verb : {"save", "read", "run"}) {
        Invocation f;
        ASSERT_TRUE(ParseArguments({verb, "--", "-odd name.txt"}, &f, &error)) << error;
        EXPECT_EQ(f.command.file, "-odd name.txt");
    }
}

// Each refusal must fail the parse and put the given text somewhere in the error message, so the
// check holds to the reason rather than the full wording.
TEST(Arguments, RefusesBadRequests) {
    struct Case {
        const char* line;
        const char* reason; // a part of the message
    };
    // Ranges: actuator 1 ... 4, port 1 ... 16, speed 1 ... 100; 2147483648 is one past the int
    // range and "0x10" is refused, so whole numbers are decimal only; "nan" and "1e999", which
    // overflows a double, are no amounts; --to, --clamp and --clear are each refused with verbs
    // outside their own.
    const Case cases[] = {
        {"", "no command"},
        {"frobnicate", "unknown command \"frobnicate\""},
        {"wait 3", "unknown command \"wait\""},
        {"move 1", "too few arguments"},
        {"move 1 2 3", "too many arguments"},
        {"move 0 10", "actuator \"0\" is not 1 ... 4"},
        {"move 5 10", "is not 1 ... 4"},
        {"move 1 10x", "\"10x\" is not a whole number"},
        {"move 1 1.5", "not a whole number"},
        {"move 1 2147483648", "not a whole number"},
        {"move 1 0x10", "not a whole number"},
        {"move 1 nan --units", "not an amount in units"},
        {"move 1 1e999 --units", "not an amount in units"},
        {"move 1 2mm --units", "not an amount in units"},
        {"status --to", "--to belongs to move"},
        {"home --clamp", "--clamp belongs to move, set and read"},
        {"save f.pos --clamp", "--clamp belongs to move, set and read"},
        {"set 1 2 3", "too few arguments"},
        {"set 1 2 3 x", "\"x\" is not a whole number"},
        {"home --port 0", "--port \"0\" is not 1 ... 16"},
        {"home --port 17", "not 1 ... 16"},
        {"home --speed 101", "--speed \"101\" is not 1 ... 100"},
        {"home --speed 5x", "is not 1 ... 100"},
        {"home --speed", "--speed needs a value"},
        {"home --frob", "unknown option \"--frob\""},
        {"save", "too few arguments"},
        {"run a b", "too many arguments"},
        {"mark", "mark NAME [ORDER]"},
        {"mark a 1123", "order \"1123\" does not name actuators 1 ... 4"},
        {"mark a=b", "\"=\""},
        {"goto a b", "goto NAME"},
        {"positions import", "import FILE or export FILE"},
        {"limits 1 5", "limits N LOW HIGH"},
        {"limits 1 0 1.5", "not a whole number"},
        {"limits 1 2 --clear", "limits N --clear"},
        {"home --clear", "--clear belongs to limits"},
    };
    // EXPECT rather than ASSERT, so every case runs and reports even after one fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Invocation inv;
        std::string error;
        EXPECT_FALSE(ParseArguments(Words(c.line), &inv, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// Each of these succeeds alone, with no verb after it.
TEST(Arguments, HelpAndVersionNeedNoCommand) {
    for (const char* a : {"--help", "-h", "--version"}) {
        Invocation inv;
        std::string error;
        EXPECT_TRUE(ParseArguments({a}, &inv, &error)) << a;
    }
}

} // namespace
} // namespace steprig
