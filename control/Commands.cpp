/*
 * Checks a named command and its arguments against a fixed table of shapes, and holds the rule and
 * the answer used while the owner is busy. CheckCommand finds the shape by name, then walks the
 * arguments once: a word that looks like a flag must be one of that shape's flags and appear at
 * most once, and every other word counts toward the plain-word total, which must match the shape
 * exactly.
 */
#include "control/Commands.h"

#include "control/Wire.h"

#include <algorithm>
#include <cstddef>

namespace steprig {
namespace {

struct CommandShape {
    const char* name;
    // A flag takes no word of its own, so a value written after a flag is counted here among the
    // plain words.
    std::size_t words; // plain words, without flags
    std::vector<std::string> flags;
};

const std::vector<CommandShape>& Shapes() {
    static const std::vector<CommandShape> shapes = {
        {"status", 0, {}}, {"move", 2, {"--to", "--units"}},
        {"home", 0, {}},   {"set", 4, {}},
        {"save", 1, {}},   {"read", 1, {}},
        {"run", 1, {}},    {"stop", 0, {}},
        {"quit", 0, {}},
    };
    return shapes;
}

// Needs more than the two dashes: "--" alone and "-x" are plain words, while "--to" is a flag.
bool IsFlag(const std::string& word) {
    return word.size() > 2 && word.compare(0, 2, "--") == 0;
}

} // namespace

bool CheckCommand(const std::string& command, const std::vector<std::string>& args,
                  std::string& error) {
    const auto& shapes = Shapes();
    const auto shape = std::find_if(shapes.begin(), shapes.end(),
                                    [&](const CommandShape& s) { return command == s.name; });
    if (shape == shapes.end()) {
        error = "unknown command \"" + command + "\"";
        return false;
    }
    // For move with "a --to b", "a" and "b" make two words and "--to" is the one flag seen, which
    // matches move's shape.
    std::size_t words = 0;
    std::vector<std::string> seen;
    for (const std::string& arg : args) {
        if (!IsFlag(arg)) {
            ++words;
            continue;
        }
        if (std::find(shape->flags.begin(), shape->flags.end(), arg) == shape->flags.end()) {
            error = command + ": unknown flag " + arg;
            return false;
        }
        if (std::find(seen.begin(), seen.end(), arg) != seen.end()) {
            error = command + ": flag " + arg + " given twice";
            return false;
        }
        seen.push_back(arg);
    }
    // The word count is checked only after every flag has passed, so an unknown or repeated flag
    // is reported first.
    if (words != shape->words) {
        error = command + ": takes " + std::to_string(shape->words) + " argument" +
                (shape->words == 1 ? "" : "s") + ", got " + std::to_string(words);
        return false;
    }
    return true;
}

bool ServedWhileBusy(const ControlRequest& request) {
    return request.command == "status" || request.command == "stop";
}

ControlAnswer BusyAnswer() {
    return ControlAnswer{kAnswerBusy, "", "Steprig is busy.\n"};
}

} // namespace steprig
