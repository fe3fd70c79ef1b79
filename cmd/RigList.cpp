/*
 * Lists rigs and reports what is known of each one's positions. RigNames gathers names from stored
 * settings and from state folders holding a journal or its lock. LookAtRig fills a RigView from
 * stored settings, the saved journal, the doubt file and a status probe of the rig's endpoint;
 * RigLines and RigsJson only format views it filled. Certainty trusts a server that answered over
 * the files, and otherwise rebuilds from the journal and doubt file the doubts a start would
 * raise.
 */
#include "cmd/RigList.h"

#include "control/ControlClient.h"
#include "files/DurableFiles.h"
#include "journal/PositionJournal.h"
#include "link/PortNames.h"
#include "rig/DoubtFile.h"
#include "rig/PositionDoubts.h"
#include "script/Output.h"
#include "script/ScriptServer.h"
#include "script/StatusText.h"
#include "settings/RigName.h"
#include "settings/SettingsNames.h"
#include "settings/StoredSettings.h"

#include <algorithm>
#include <cstdio>

namespace steprig {

namespace {

// A server that takes this long to answer a status is taken as not
// answering: the list is not held up by one rig.
constexpr int kProbeSilenceMs = 3000;

// The lines of a served status's stderr, without the program's prefix.
std::vector<std::string> NotesOf(const std::string& err) {
    // Splits at each newline, keeping a last line that has none, stripping the prefix where a line
    // starts with it and dropping lines left empty; with prefix "P: ", the text "P: a\n\nb" gives
    // "a" and "b".
    std::vector<std::string> notes;
    const std::string prefix = std::string(kProgram) + ": ";
    std::size_t b = 0;
    while (b < err.size()) {
        std::size_t e = err.find('\n', b);
        if (e == std::string::npos)
            e = err.size();
        std::string line = err.substr(b, e - b);
        if (line.compare(0, prefix.size(), prefix) == 0)
            line.erase(0, prefix.size());
        if (!line.empty())
            notes.push_back(line);
        b = e + 1;
    }
    return notes;
}

// Who serves the rig's endpoint, asked with a status request, which every
// Steprig answers at once, even while it moves, and which moves nothing.
std::string ServerOf(const std::string& name, const std::string& folder, RigView* rig) {
    std::string where;
    std::string reason;
    if (!EndpointOf(name, &where, &reason))
        return "nobody";
    ControlRequest status;
    status.folder = folder;
    status.method = "status";
    CallHooks hooks;
    hooks.silenceLimitMs = kProbeSilenceMs;
    const ControlCall call = CallEndpointAt(where, status, hooks);
    if (call.result == ControlCall::Result::kNoEndpoint)
        return "nobody";
    // Only an answer from a window or serve server fills the view, and answered counts done and
    // in-doubt exits; any other result, such as silence past kProbeSilenceMs, gives "unknown".
    if (call.result == ControlCall::Result::kAnswered &&
        (call.answer.server == kServedByWindow || call.answer.server == kServedByServe)) {
        rig->answered = call.answer.exitCode == kExitDone || call.answer.exitCode == kExitInDoubt;
        rig->servedNotes = NotesOf(call.answer.err);
        return call.answer.server;
    }
    return "unknown";
}

// Only a server that says so moves: a journal's chunk in flight may be one
// left by a program that died.
bool Moving(const RigView& rig) {
    // Only the first served note is searched for the moving phrase.
    return rig.answered && !rig.servedNotes.empty() &&
           rig.servedNotes[0].find(" is moving from ") != std::string::npos;
}

// Other programs may keep settings below the same organization: a rig's
// have a value of Steprig's own.
bool HasRigSettings(const std::string& name) {
    // A rig counts when its port or speed reads nonzero, or when any COM entry from COM1 up to
    // kPortEntries of them holds text.
    const SettingsStore store(kProfileOrganization, name);
    if (store.Int(kSectionDeviceSetup, kKeyPort) || store.Int(kSectionDeviceSetup, kKeySpeed))
        return true;
    for (int n = 0; n < kPortEntries; ++n)
        if (!store.Text(kSectionPorts, ("COM" + std::to_string(n + 1)).c_str()).empty())
            return true;
    return false;
}

} // namespace

std::vector<std::string> RigNames() {
    std::vector<std::string> names;
    for (const std::string& name : StoredPrograms(kProfileOrganization))
        if (ValidRigName(name, nullptr) && HasRigSettings(name))
            names.push_back(name);
    // Other programs keep folders there too: a rig's holds its journal.
    for (const std::string& name : StateFolderNames()) {
        const std::string folder = StateFolder(name);
        if (PathExists(InFolder(folder, PositionJournal::kJournalName)) ||
            PathExists(InFolder(folder, PositionJournal::kLockName)))
            names.push_back(name);
    }
    // Names from state folders were not checked above; this filter drops any invalid one.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& n) { return !ValidRigName(n, nullptr); }),
                names.end());
    // std::unique drops only adjacent repeats, so the sort must come first; a rig found in both
    // sources then appears once.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

RigView LookAtRig(const std::string& name, const std::string& folder, const CActuatorTable& table) {
    RigView rig;
    rig.name = name;
    const StoredSettings stored = ReadStoredSettings(SettingsStore(kProfileOrganization, name));
    rig.port = stored.port;
    // A device stored for the port wins; with none, or with a port index past the entries, the
    // platform's name for that port is used.
    rig.device = stored.port < kPortEntries && !stored.devices[stored.port].empty()
                     ? stored.devices[stored.port]
                     : PortDeviceName(stored.port);
    const std::string state = StateFolder(name);
    rig.journal = ReadSavedJournal(state);
    rig.doubts = ReadDoubtFile(state);
    // What a start would doubt: the chunk in flight, a changed table.
    if (rig.journal.status == JournalStatus::Ok) {
        unsigned outside = 0;
        for (const Doubt& d : SavedDoubts(rig.journal.state, table, &outside))
            rig.doubts.push_back(d);
    }
    rig.folder = !state.empty() && PathExists(state);
    // ServerOf also sets answered and servedNotes, which Certainty reads before anything else.
    rig.server = ServerOf(name, folder, &rig);
    return rig;
}

std::string Certainty(const RigView& rig) {
    // A served answer wins: no notes means certain, and notes are joined by spaces after an "in
    // doubt: " lead, which is left off when the first note says the rig is moving.
    if (rig.answered) {
        if (rig.servedNotes.empty())
            return "certain";
        std::string text = Moving(rig) ? "" : "in doubt: ";
        for (std::size_t i = 0; i < rig.servedNotes.size(); ++i)
            text += (i ? " " : "") + rig.servedNotes[i];
        return text;
    }
    // Without an answer, doubts come from the journal's status and then the doubt file, and a line
    // already present is not repeated.
    const JournalState& s = rig.journal.state;
    int pos[kActuators];
    SavedPositions(s, pos);
    std::vector<std::string> lines;
    switch (rig.journal.status) {
    // An empty journal with no state folder yields the homes text alone; with a folder, the
    // no-journal line joins the doubts.
    case JournalStatus::Empty:
        if (!rig.folder)
            return "no journal: the positions start at the homes";
        lines.push_back(kNoJournal);
        break;
    case JournalStatus::Missing:
        lines.push_back(rig.journal.reason.empty() ? std::string(kNoJournal)
                                                   : UnreadableLine(rig.journal.reason));
        break;
    case JournalStatus::Damaged:
        lines.push_back(UnreadableLine(rig.journal.reason));
        break;
    case JournalStatus::Ok:
        // A chunk still recorded in flight on a valid axis is a doubt by itself, shown against the
        // saved positions.
        if (IsActuatorIndex(s.axis))
            lines.push_back(DoubtLine(ChunkDoubt(s.axis, s.from, s.to, pos[s.axis]), pos));
        break;
    }
    for (const std::string& l : DoubtLines(rig.doubts, pos))
        if (std::find(lines.begin(), lines.end(), l) == lines.end())
            lines.push_back(l);
    // Nothing to doubt, as with an Ok journal that has no chunk in flight and no doubts, gives
    // "certain".
    if (lines.empty())
        return "certain";
    std::string text = "in doubt:";
    for (const std::string& l : lines)
        text += " " + l;
    return text;
}

namespace {

bool Certain(const RigView& rig) {
    return Certainty(rig) == "certain";
}

} // namespace

std::string RigLines(const std::vector<RigView>& rigs) {
    std::string out;
    for (const RigView& rig : rigs) {
        // One tab-separated line per rig: port index 0 shows as COM1, a missing device as "-", and
        // each actuator's position only when the journal read Ok.
        out += rig.name + "\t" + rig.server + "\tCOM" + std::to_string(rig.port + 1) + "\t" +
               (rig.device.empty() ? "-" : rig.device);
        int pos[kActuators];
        SavedPositions(rig.journal.state, pos);
        for (int i = 0; i < kActuators; ++i)
            out += "\t" + (rig.journal.status == JournalStatus::Ok ? std::to_string(pos[i])
                                                                   : std::string("-"));
        out += "\t" + Certainty(rig) + "\n";
    }
    return out;
}

std::string RigsJson(const std::vector<RigView>& rigs) {
    std::string out = "[";
    for (const RigView& rig : rigs) {
        // out is just "[" before the first object, so commas fall only between objects.
        if (out.size() > 1)
            out += ",";
        out += "{\"rig\":" + JsonString(rig.name) + ",\"server\":" + JsonString(rig.server) +
               ",\"port\":" + std::to_string(rig.port + 1) +
               ",\"device\":" + JsonString(rig.device) + ",\"positions\":";
        // positions is null unless the journal read Ok, matching the "-" columns of RigLines.
        if (rig.journal.status == JournalStatus::Ok) {
            int pos[kActuators];
            SavedPositions(rig.journal.state, pos);
            out += "[";
            for (int i = 0; i < kActuators; ++i)
                out += (i ? "," : "") + std::to_string(pos[i]);
            out += "]";
        } else {
            out += "null";
        }
        // doubt is the empty string for a certain rig, else the full Certainty text.
        out += std::string(",\"certain\":") + (Certain(rig) ? "true" : "false") +
               ",\"moving\":" + (Moving(rig) ? "true" : "false") +
               ",\"doubt\":" + JsonString(Certain(rig) ? "" : Certainty(rig)) + "}";
    }
    return out + "]\n";
}

} // namespace steprig
