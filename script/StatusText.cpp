/*
 * Renders the actuator table and a StatusRecord as steprig-cmd output: tab-separated lines per
 * actuator, one JSON object, or stderr notes about the move and the doubts. Steps, limits and home
 * come straight from the table, while units are derived through UnitsFromSteps and printed by
 * Real. Every string placed in the JSON goes through JsonString, and StandingCertain decides the
 * top-level "certain".
 */
#include "script/StatusText.h"

#include <cstdio>

namespace steprig {

namespace {

// Enough digits that the value reads back the same, without a trailing
// tail of noise for values such as 0.1.
std::string Real(double v) {
    char text[40];
    // With 15 significant digits, 0.1 prints "0.1" and 2.5 prints "2.5".
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

} // namespace

std::string StatusLines(const CActuatorTable& t) {
    std::string out;
    // Actuators are indexed from 0 but numbered from 1 in the output.
    for (int k = 0; k < kActuators; ++k) {
        out += std::to_string(k + 1) + "\t" + t.m_szName[k] + "\t" + std::to_string(t.m_nPos[k]) +
               "\t" + Real(t.UnitsFromSteps(t.m_nPos[k], k)) + "\t" + t.m_szUnit[k] + "\t" +
               std::to_string(t.m_nMinStep[k]) + "\t" + std::to_string(t.m_nMaxStep[k]) + "\t" +
               std::to_string(t.m_nHome[k]) + "\n";
    }
    return out;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", b);
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The actuator that moves (rec.axis) is left out; with axis -1, all of them must be certain.
bool StandingCertain(const StatusRecord& rec) {
    for (int k = 0; k < kActuators; ++k)
        if (k != rec.axis && !rec.actuator[k].certain)
            return false;
    return true;
}

std::string StatusJson(const CActuatorTable& t, const StatusRecord& rec, const std::string& result,
                       const std::string& journal) {
    std::string out = "{\"actuators\":[";
    for (int k = 0; k < kActuators; ++k) {
        const ActuatorCertainty& c = rec.actuator[k];
        if (k > 0)
            out += ",";
        out += "{\"actuator\":" + std::to_string(k + 1) + ",\"name\":" + JsonString(t.m_szName[k]) +
               ",\"steps\":" + std::to_string(t.m_nPos[k]) +
               ",\"units\":" + Real(t.UnitsFromSteps(t.m_nPos[k], k)) +
               ",\"unit\":" + JsonString(t.m_szUnit[k]) +
               ",\"min\":" + std::to_string(t.m_nMinStep[k]) +
               ",\"max\":" + std::to_string(t.m_nMaxStep[k]) +
               ",\"home\":" + std::to_string(t.m_nHome[k]) +
               // Units per step, so a client shows the limits in units too.
               ",\"per_step\":" + Real(t.UnitsFromSteps(1, k)) +
               ",\"certain\":" + (c.certain ? "true" : "false");
        // "range" appears only for an actuator in doubt, and is null when no bounds are known.
        if (!c.certain)
            out += ",\"range\":" +
                   (c.rangeKnown ? "[" + std::to_string(c.lo) + "," + std::to_string(c.hi) + "]"
                                 : std::string("null"));
        out += "}";
    }
    out += std::string("],\"certain\":") + (StandingCertain(rec) ? "true" : "false");
    if (!result.empty())
        out += ",\"result\":" + JsonString(result);
    if (!journal.empty())
        out += ",\"journal\":" + JsonString(journal);
    out += ",\"doubts\":[";
    for (std::size_t i = 0; i < rec.doubts.size(); ++i)
        out += (i ? "," : "") + JsonString(rec.doubts[i]);
    out += "],\"moving\":";
    // With no move, "moving" is null and this closes the object.
    if (rec.axis < 0)
        return out + "null}\n";
    out += "{\"actuator\":" + std::to_string(rec.axis + 1) +
           ",\"from\":" + std::to_string(rec.from) + ",\"to\":" + std::to_string(rec.to) +
           ",\"chunk\":";
    // The chunk is [from,to] or null; the two braces after it close "moving" and the outer object.
    out += rec.chunk ? "[" + std::to_string(rec.chunkFrom) + "," + std::to_string(rec.chunkTo) + "]"
                     : std::string("null");
    return out + "}}\n";
}

std::string StatusNotes(const StatusRecord& rec) {
    std::string out;
    // Returns an empty string when nothing moves and there are no doubts.
    if (rec.axis >= 0) {
        out += "actuator #" + std::to_string(rec.axis + 1) + " is moving from " +
               std::to_string(rec.from) + " to " + std::to_string(rec.to);
        if (rec.chunk)
            out += "; the chunk " + std::to_string(rec.chunkFrom) + " -> " +
                   std::to_string(rec.chunkTo) + " is on its way";
        out += "\n";
    }
    for (const std::string& d : rec.doubts)
        out += d + "\n";
    return out;
}

} // namespace steprig
