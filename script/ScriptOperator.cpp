/*
 * Collects window messages for the command's error output and flattens each one to a single line
 * when the messages are taken.
 */
#include "script/ScriptOperator.h"

namespace steprig {

std::vector<std::string> ScriptOperator::TakeMessages() {
    std::vector<std::string> out;
    for (const std::string& m : m_messages)
        out.push_back(OneLine(m));
    m_messages.clear();
    return out;
}

std::string OneLine(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c != '\n') {
            out += c;
            continue;
        }
        // Leading line breaks are dropped: "Done.\nNext" becomes "Done. Next", and "Failed\nretry"
        // becomes "Failed: retry".
        if (out.empty())
            continue;
        out += out.back() == '.' ? " " : ": ";
    }
    return out;
}

} // namespace steprig
