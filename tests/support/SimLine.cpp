#include "SimLine.h"

#include "NowMs.h"

#include <sstream>

namespace steprig::test {

// State lines read "pos1=250".
std::map<std::string, std::string> SimLine::State() const {
    std::map<std::string, std::string> state;
    std::istringstream lines(ReadFile("state"));
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos)
            state[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return state;
}

bool SimLine::AwaitState(const std::string& key, const std::string& value) const {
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

// Log lines read "12.345678 rx 40".
std::vector<std::string> SimLine::LogBytes(const char* direction) const {
    std::vector<std::string> bytes;
    std::istringstream lines(ReadFile("log"));
    std::string time, dir, byte;
    while (lines >> time >> dir >> byte)
        if (dir == direction)
            bytes.push_back(byte);
    return bytes;
}

} // namespace steprig::test
