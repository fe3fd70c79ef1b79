#include "model/ConfigFile.h"

#include <cstdio>

namespace steprig {

namespace {

// A refusal is made for the entry expected next, so only a refusal of the
// first actuator left without an entry went unmended by a later line; every
// actuator from there on runs on the defaults.
bool LeftUnconfigured(const ConfigFile& cfg) {
    for (const ConfigRefusal& r : cfg.refused) {
        if (r.tag == cfg.count + 1)
            return true;
    }
    return false;
}

std::string Consequence(const ConfigFile& cfg) {
    char text[160];
    if (!LeftUnconfigured(cfg))
        return "Later lines supplied these actuators.";
    if (cfg.count + 1 == kActuators)
        return "Actuator #4 runs on the default scale of one step per unit.";
    std::snprintf(text, sizeof text,
                  "Actuators #%d to #4 run on the default scale of one step per unit.",
                  cfg.count + 1);
    return text;
}

} // namespace

std::string DescribeRefusals(const ConfigFile& cfg) {
    if (cfg.refused.empty())
        return std::string();
    std::string text = "Some lines of config.txt were not used:\n";
    for (const ConfigRefusal& r : cfg.refused) {
        char head[64];
        std::snprintf(head, sizeof head, "line %d, actuator %d: ", r.line, r.tag);
        text += head + r.reason + "\n";
    }
    return text + Consequence(cfg);
}

} // namespace steprig
