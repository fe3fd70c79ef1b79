/*
 * Builds the text printed on failure: a usage line with the --help hint, or error text split into
 * lines, each prefixed with the program name unless the command is a run.
 */
#include "script/Output.h"

namespace steprig {

std::string UsageErrorText(const std::string& why) {
    return std::string(kProgram) + ": " + why + "\nTry '" + kProgram + " --help'.\n";
}

std::string ErrorText(const Command& cmd, const std::string& err) {
    std::string out;
    for (std::size_t b = 0; b < err.size();) {
        const std::size_t e = err.find('\n', b);
        const std::string line = err.substr(b, e - b);
        if (cmd.verb != Verb::Run)
            out += std::string(kProgram) + ": ";
        out += line + "\n";
        b = e == std::string::npos ? err.size() : e + 1;
    }
    return out;
}

} // namespace steprig
