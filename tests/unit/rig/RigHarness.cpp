/*
 * Turns what each front end reports about the actuators into Claim records so that one check can
 * compare them with the simulator's motors. RecordClaims reads the rig in memory, StatusClaims
 * runs a JSON status through a CommandRunner that does not connect and scrapes the text, and
 * FileClaims rebuilds the view "rigs" makes from a folder's journal and doubt file. FalseClaims
 * then tests every claim against a truth array such as SimMotors fills. Program::Run, WideTable
 * and the command builders give tests a fixed script setup to drive the rig with.
 */
#include "RigHarness.h"

#include "cmd/RigList.h"
#include "journal/PositionJournal.h"
#include "rig/DoubtFile.h"

#include <cstdlib>
#include <cstring>

namespace steprig::test {

// A certain claim must match the truth exactly, and an uncertain claim with a range must hold it,
// with both ends inclusive. An uncertain claim without a range is never false. For example, a
// certain claim from "status" of 250 steps on actuator 0 against a truth of 100 adds "status #1:
// certain at 250, motor at 100".
std::string FalseClaims(const std::vector<Claim>& claims, const int truth[kActuators]) {
    std::string out;
    for (const Claim& c : claims) {
        const int t = truth[c.actuator];
        const std::string what = c.who + " #" + std::to_string(c.actuator + 1) + ": ";
        if (c.certain && c.steps != t)
            out += what + "certain at " + std::to_string(c.steps) + ", motor at " +
                   std::to_string(t) + "\n";
        if (!c.certain && c.rangeKnown && (t < c.lo || t > c.hi))
            out += what + "between " + std::to_string(c.lo) + " and " + std::to_string(c.hi) +
                   ", motor at " + std::to_string(t) + "\n";
    }
    return out;
}

std::vector<Claim> RecordClaims(const Rig& rig, const std::string& who) {
    std::vector<Claim> claims;
    for (int k = 0; k < kActuators; ++k) {
        const ActuatorCertainty c = rig.Certainty(k);
        // The steps come from the table's position whether or not the actuator is certain;
        // FalseClaims ignores them when it is not.
        claims.push_back({who, k, c.certain, rig.m_table.m_nPos[k], c.rangeKnown, c.lo, c.hi});
    }
    return claims;
}

namespace {

// The number after `key` in `text` from `at`.
int NumberAfter(const std::string& text, const std::string& key, std::size_t at) {
    const std::size_t p = text.find(key, at);
    // A missing key and a text that starts with no number both give 0, so the caller cannot tell
    // them from a real 0.
    return p == std::string::npos ? 0 : std::atoi(text.c_str() + p + key.size());
}

} // namespace

std::vector<Claim> StatusClaims(Rig& rig, ScriptOperator& op, int* exitCode, std::string* err) {
    RunSettings settings;
    settings.json = true;
    settings.connects = false;
    CommandRunner runner(rig, op, RealClock(), settings, [] { return false; });
    const CommandResult r = runner.Execute(VerbCommand(Verb::Status));
    *exitCode = r.exitCode;
    if (err)
        *err = r.err;
    std::vector<Claim> claims;
    for (int k = 0; k < kActuators; ++k) {
        // The trailing comma keeps actuator 1 from matching an object whose number only starts
        // with 1. The object is taken to end at the first '}', which works because the range is an
        // array and not a nested object.
        const std::size_t at = r.out.find("{\"actuator\":" + std::to_string(k + 1) + ",");
        const std::size_t end = r.out.find('}', at);
        if (at == std::string::npos || end == std::string::npos)
            return claims;
        const std::string one = r.out.substr(at, end - at);
        Claim c{"status", k, one.find("\"certain\":true") != std::string::npos,
                NumberAfter(one, "\"steps\":", 0)};
        const std::size_t range = one.find("\"range\":[");
        c.rangeKnown = range != std::string::npos;
        if (c.rangeKnown) {
            // For "range":[-5,20] this reads lo -5 after the '[' and hi 20 after the first comma
            // past the range key.
            c.lo = NumberAfter(one, "[", range);
            c.hi = NumberAfter(one, ",", range);
        }
        claims.push_back(c);
    }
    return claims;
}

std::vector<Claim> FileClaims(const std::string& folder) {
    RigView view;
    view.journal = ReadSavedJournal(folder);
    view.doubts = ReadDoubtFile(folder);
    view.folder = PathExists(folder);
    // Certainty is judged for the whole folder, so every actuator gets the same flag and no range.
    const bool certain = Certainty(view) == "certain";
    int pos[kActuators] = {};
    SavedPositions(view.journal.state, pos);
    std::vector<Claim> claims;
    for (int k = 0; k < kActuators; ++k)
        claims.push_back({"rigs", k, certain, pos[k]});
    return claims;
}

CommandResult Program::Run(const Command& cmd, bool accept) {
    RunSettings settings;
    settings.portIndex = 0;
    settings.speed = 100;
    settings.acceptPositions = accept;
    // The stop check always answers false, so only the command itself ends the run.
    CommandRunner runner(rig, script, RealClock(), settings, [] { return false; });
    return runner.Execute(cmd);
}

CActuatorTable WideTable() {
    CActuatorTable t;
    t.SetDefaults();
    for (int k = 0; k < kActuators; ++k) {
        t.m_dMin[k] = 0;
        t.m_dMax[k] = 100;
        t.m_nRange[k] = 100000;
        t.m_nHome[k] = 0;
        t.m_nBacklash[k] = 0;
        t.m_nPos[k] = 0;
    }
    // Runs last so that the derived limits come from the ranges and homes set just above.
    t.DeriveLimits();
    return t;
}

Command MoveCommand(int k, int steps) {
    Command c;
    c.verb = Verb::Move;
    c.actuator = k;
    c.steps = steps;
    return c;
}

Command VerbCommand(Verb verb) {
    Command c;
    c.verb = verb;
    return c;
}

void SimMotors(const SimRunner& sim, int out[kActuators]) {
    const auto state = sim.State();
    for (int k = 0; k < kActuators; ++k) {
        const auto it = state.find("pos" + std::to_string(k + 1));
        // A motor that the state file does not list counts as 0.
        out[k] = it == state.end() ? 0 : std::atoi(it->second.c_str());
    }
}

} // namespace steprig::test
