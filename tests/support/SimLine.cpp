/*
 * Parses the simulator's state file into key-value pairs, polls it for an expected value, and
 * picks one direction's bytes out of its log. Each platform supplies its own ReadFile.
 */
#include "SimLine.h"

#include "NowMs.h"
#include "WireLog.h"

#include <sstream>

namespace steprig::test {

// State lines read "pos1=250".
std::map<std::string, std::string> SimLine::State() const {
    std::map<std::string, std::string> state;
    std::istringstream lines(ReadFile("state"));
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t eq = line.find('=');
        // Lines without '=' are skipped, and a repeated key keeps its last value. "pos1=250" gives
        // state["pos1"] == "250".
        if (eq != std::string::npos)
            state[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return state;
}

bool SimLine::AwaitState(const std::string& key, const std::string& value) const {
    // Rereads the whole file every 5 ms for up to one real second. A state check always comes
    // before the deadline test.
    const double end = NowMs() + 1000;
    for (;;) {
        const auto state = State();
        const auto it = state.find(key);
        if (it != state.end() && it->second == value)
            return true;
        if (NowMs() >= end)
            return false;
        SleepMs(5);
    }
}

std::vector<std::string> SimLine::LogBytes(const char* direction) const {
    return HexList(test::LogBytes(ReadFile("log"), direction));
}

} // namespace steprig::test
