/*
 * Walks the expected keys only, so keys present in the state but not expected never count; the
 * lines follow the map's sorted key order.
 */
#include "SimStateCheck.h"

namespace steprig::test {

std::string StateMismatches(const SimStateValues& state, const SimStateValues& expected) {
    std::string out;
    for (const auto& [key, value] : expected) {
        const auto it = state.find(key);
        const std::string got = it == state.end() ? "(none)" : it->second;
        if (it == state.end() || got != value)
            out += key + ": got " + got + ", expected " + value + "\n";
    }
    return out;
}

} // namespace steprig::test
