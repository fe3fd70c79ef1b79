/*
 * Formats what steprig-cmd prints for named positions, limits and estimates, both as lines of text
 * and as JSON. Positions give steps, units converted by the actuator table, and the drive order
 * shown 1-based. Limits combine the table with the sample limits per actuator. Estimates print
 * seconds, switching to minutes from one minute on.
 */
#include "script/ListText.h"

#include "script/StatusText.h"

#include <cstdio>

namespace steprig {

namespace {

// %.15g keeps up to 15 significant digits and drops trailing zeros, so 2.5 prints "2.5".
std::string Number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

} // namespace

std::string PositionListLines(const std::vector<NamedPosition>& list) {
    return EncodePositionList(list);
}

// The order is kept 0-based and printed 1-based, so {2,0,1,3} gives [3,1,2,4]. A comma goes before
// every entry but the first; an empty list gives "[]\n".
std::string PositionListJson(const std::vector<NamedPosition>& list, const CActuatorTable& table) {
    std::string out = "[";
    for (std::size_t n = 0; n < list.size(); ++n) {
        const NamedPosition& e = list[n];
        std::string steps;
        std::string units;
        std::string order;
        for (int k = 0; k < kActuators; ++k) {
            const char* comma = k ? "," : "";
            steps += comma + std::to_string(e.pos[k]);
            units += comma + Number(table.UnitsFromSteps(e.pos[k], k));
            order += comma + std::to_string(e.order[k] + 1);
        }
        out += std::string(n ? "," : "") + "{\"name\":" + JsonString(e.name) + ",\"steps\":[" +
               steps + "],\"units\":[" + units + "],\"order\":[" + order + "]}";
    }
    return out + "]\n";
}

// For example, "1\t0\t1000\ttable\n" for actuator 1 when no sample limit narrows it.
std::string LimitLines(const CActuatorTable& table, const SampleLimits& s) {
    std::string out;
    for (int k = 0; k < kActuators; ++k)
        out += std::to_string(k + 1) + "\t" + std::to_string(LowerLimit(table, s, k)) + "\t" +
               std::to_string(UpperLimit(table, s, k)) + "\t" + (s.set[k] ? "sample" : "table") +
               "\n";
    return out;
}

std::string LimitJson(const CActuatorTable& table, const SampleLimits& s) {
    std::string out = "{\"limits\":[";
    for (int k = 0; k < kActuators; ++k)
        out += std::string(k ? "," : "") + "{\"actuator\":" + std::to_string(k + 1) +
               ",\"low\":" + std::to_string(LowerLimit(table, s, k)) +
               ",\"high\":" + std::to_string(UpperLimit(table, s, k)) +
               ",\"sample\":" + (s.set[k] ? "true" : "false") + "}";
    return out + "]}\n";
}

// At a minute or more, whole minutes are split off: 125 s gives 2 min and 125 - 120 = 5, printed
// "2 min 5.0 s".
std::string EstimateLine(double seconds) {
    char text[64];
    if (seconds < 60)
        std::snprintf(text, sizeof text, "%.1f s\n", seconds);
    else
        std::snprintf(text, sizeof text, "%d min %.1f s\n", static_cast<int>(seconds / 60),
                      seconds - 60 * static_cast<int>(seconds / 60));
    return text;
}

std::string EstimateJson(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "{\"seconds\":%.3f}\n", seconds);
    return text;
}

} // namespace steprig
