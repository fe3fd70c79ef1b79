// --help on both platforms: its commands, options, examples and exit codes
// are the parser's and the runner's, and each platform's text speaks of its
// own shell, variables and interrupts only.

#include "cmd/Usage.h"
#include "script/Command.h"
#include "script/CommandRunner.h"
#include "script/ServedRequest.h"

#include "Words.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace steprig {
namespace {

// The lines of the section that starts with `title`, up to the next blank line.
std::vector<std::string> Section(const std::string& text, const std::string& title) {
    // The title line itself is left out, and collecting stops at the first blank line after it. A
    // title that never appears gives an empty list.
    std::istringstream in(text);
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line == title)
            inside = true;
        else if (inside && line.empty())
            break;
        else if (inside)
            lines.push_back(line);
    }
    return lines;
}

// The line is split at white space by Words, just as the tests of the other commands split it.
bool Parses(const std::string& line, std::string* error) {
    Invocation inv;
    return ParseArguments(Words(line), &inv, error);
}

class Usage : public testing::TestWithParam<HelpPlatform> {
protected:
    // UsageText runs once per test instance, for that instance's platform.
    const std::string text = UsageText(GetParam());
};

TEST_P(Usage, EveryExampleParses) {
    int examples = 0;
    for (const std::string& line : Section(text, "Examples:")) {
        // A note line carries "steprig-cmd " and a parenthesis, and it is skipped.
        const std::string::size_type at = line.find("steprig-cmd ");
        // A note under an example, such as PowerShell's form of it.
        if (at == std::string::npos || line.find('(') != std::string::npos)
            continue;
        // 12 is the length of "steprig-cmd ", so args is everything after the program name.
        std::string args = line.substr(at + 12);
        // A trailing " &" runs the example in the background. It is shell syntax, not an argument,
        // so it is cut.
        if (args.size() > 2 && args.compare(args.size() - 2, 2, " &") == 0)
            args.resize(args.size() - 2);
        std::string error;
        EXPECT_TRUE(Parses(args, &error)) << line << ": " << error;
        ++examples;
    }
    // At least ten examples are required, so an empty or renamed section fails instead of passing
    // with nothing checked.
    EXPECT_GE(examples, 10);
}

TEST_P(Usage, ListsEveryCommandTheParserTakes) {
    std::set<std::string> listed;
    // Each command row starts with two spaces, a lowercase name and a space. Continuation lines
    // indented further don't match.
    const std::regex command(R"(^  ([a-z]+) )");
    for (const std::string& line : Section(text, "Commands:")) {
        std::smatch m;
        if (std::regex_search(line, m, command))
            listed.insert(m[1]);
    }
    // Each with the arguments it needs, so that the parser says it knows it.
    const std::pair<const char*, const char*> commands[] = {
        {"status", "status"},    {"move", "move 1 5 --to --units"},
        {"home", "home"},        {"set", "set 0 0 0 0"},
        {"save", "save f"},      {"read", "read f"},
        {"run", "run f"},        {"stop", "stop"},
        {"serve", "serve"},      {"quit", "quit"},
        {"rigs", "rigs"},        {"define", "define 1 100 --units"},
        {"accept", "accept"},    {"positions", "positions export f"},
        {"mark", "mark a 3124"}, {"unmark", "unmark a"},
        {"goto", "goto a"},      {"limits", "limits 1 -5 5 --units"},
    };
    std::set<std::string> known;
    for (const auto& [name, line] : commands) {
        std::string error;
        EXPECT_TRUE(Parses(line, &error)) << line << ": " << error;
        known.insert(name);
    }
    // Set equality fails both for a listed command the table lacks and for a known command the
    // help leaves out.
    EXPECT_EQ(listed, known);
    std::string error;
    // wait parses only inside a sequence file. The help lists it under run, not as a command.
    EXPECT_FALSE(Parses("wait 1", &error)) << "a sequence line, listed under run";
}

TEST_P(Usage, EveryOptionListedIsTaken) {
    // The optional uppercase word marks an option that takes a value. " 7" supplies one, and
    // status completes the line.
    const std::regex option(R"(^  (--[a-z-]+)( [A-Z]+)?)");
    std::set<std::string> listed;
    for (const std::string& line : Section(text, "Options:")) {
        std::smatch m;
        if (!std::regex_search(line, m, option))
            continue;
        listed.insert(m[1]);
        const std::string args = m[1].str() + (m[2].matched ? " 7" : "") + " status";
        std::string error;
        EXPECT_TRUE(Parses(args, &error)) << args << ": " << error;
    }
    const std::set<std::string> expected = {"--port", "--speed",   "--config",
                                            "--rig",  "--json",    "--accept-positions",
                                            "--help", "--version", "--estimate"};
    EXPECT_EQ(listed, expected);
}

TEST_P(Usage, ExitCodesAreTheRunnersCodes) {
    std::map<int, std::string> listed;
    // A code row is two spaces, a single digit, two spaces and its description.
    const std::regex code(R"(^  (\d)  (.*))");
    for (const std::string& line : Section(text, "Exit codes:")) {
        std::smatch m;
        if (std::regex_search(line, m, code))
            listed[std::stoi(m[1])] = m[2];
    }
    const std::pair<int, const char*> codes[] = {
        {kExitDone, "done"},
        {kExitBadRequest, "bad command line"},
        {kExitController, "controller"},
        {kExitStopped, "stopped"},
        {kExitInDoubt, "doubt"},
        {kExitBusy, "busy"},
        {kExitNotRecorded, "cannot be recorded"},
    };
    // Equal counts mean no extra codes are listed. A code missing from the help is read as an
    // empty string by listed[number], so its find fails.
    EXPECT_EQ(listed.size(), std::size(codes));
    for (const auto& [number, words] : codes)
        EXPECT_NE(listed[number].find(words), std::string::npos)
            << number << ": " << listed[number];
}

// Each platform's words must appear and the other platform's must not. Ctrl+C belongs to both.
TEST_P(Usage, SpeaksItsPlatformOnly) {
    const std::string variable = kRigVariable;
    const bool windows = GetParam() == HelpPlatform::Windows;
    const std::vector<std::string> posixWords = {"$" + variable, "SIGTERM", "SIGHUP", "serve &",
                                                 "shell"};
    const std::vector<std::string> win = {"%" + variable + "%", "Ctrl+Break", "start /b",
                                          "Start-Process", "command prompt"};
    for (const std::string& word : windows ? win : posixWords)
        EXPECT_NE(text.find(word), std::string::npos) << word;
    for (const std::string& word : windows ? posixWords : win)
        EXPECT_EQ(text.find(word), std::string::npos) << word;
    EXPECT_NE(text.find("Ctrl+C"), std::string::npos);
    // A '{' would be a placeholder left unfilled in the text.
    EXPECT_EQ(text.find('{'), std::string::npos) << "a mark left unsaid";
}

INSTANTIATE_TEST_SUITE_P(Platforms, Usage,
                         testing::Values(HelpPlatform::Linux, HelpPlatform::Windows),
                         [](const testing::TestParamInfo<HelpPlatform>& p) {
                             // The instances are named Linux and Windows in the test names.
                             return p.param == HelpPlatform::Linux ? "Linux" : "Windows";
                         });

} // namespace
} // namespace steprig
