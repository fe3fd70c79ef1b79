#include "cmd/RigList.h"

#include "control/ControlClient.h"
#include "files/DurableFiles.h"
#include "journal/PositionJournal.h"
#include "rig/PositionDoubts.h"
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

// Who serves the rig's endpoint, asked with a status request, which every
// Steprig answers at once, even while it moves, and which moves nothing;
// *busy: it says it carries out a request.
std::string ServerOf(const std::string& name, const std::string& folder, bool* busy) {
    std::string where;
    std::string reason;
    if (!EndpointOf(name, &where, &reason))
        return "nobody";
    ControlRequest status;
    status.folder = folder;
    status.command = "status";
    CallHooks hooks;
    hooks.silenceLimitMs = kProbeSilenceMs;
    const ControlCall call = CallEndpointAt(where, status, hooks);
    if (call.result == ControlCall::Result::kNoEndpoint)
        return "nobody";
    if (call.result == ControlCall::Result::kAnswered &&
        (call.answer.server == kServedByWindow || call.answer.server == kServedByServe)) {
        *busy = call.answer.busy;
        return call.answer.server;
    }
    return "unknown";
}

// A chunk in flight moves only while its server says it carries out a
// request: one that gave up and sits idle left it in doubt.
bool Moving(const RigView& rig) {
    return rig.journal.status == JournalStatus::Ok && rig.journal.state.axis >= 0 && rig.busy &&
           (rig.server == kServedByWindow || rig.server == kServedByServe);
}

// Other programs may keep settings below the same organization: a rig's
// have a value of Steprig's own.
bool HasRigSettings(const std::string& name) {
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
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& n) { return !ValidRigName(n, nullptr); }),
                names.end());
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

RigView LookAtRig(const std::string& name, const std::string& folder, const CActuatorTable& table) {
    RigView rig;
    rig.name = name;
    const StoredSettings stored = ReadStoredSettings(SettingsStore(kProfileOrganization, name));
    rig.port = stored.port;
    rig.device = stored.port < kPortEntries && !stored.devices[stored.port].empty()
                     ? stored.devices[stored.port]
                     : PortDeviceName(stored.port);
    rig.journal = ReadSavedJournal(StateFolder(name));
    rig.server = ServerOf(name, folder, &rig.busy);
    if (rig.journal.status == JournalStatus::Ok) {
        rig.doubts = DoubtReasons(rig.journal.state, table);
        // The first line says where they stood, which the list shows.
        if (!rig.doubts.empty())
            rig.doubts.erase(rig.doubts.begin());
    }
    return rig;
}

std::string Certainty(const RigView& rig) {
    const JournalState& s = rig.journal.state;
    char line[160];
    switch (rig.journal.status) {
    case JournalStatus::Empty:
        return "no journal: the positions start at the homes";
    case JournalStatus::Damaged:
        return UnreadableLine(rig.journal.reason);
    case JournalStatus::Ok:
        break;
    }
    if (Moving(rig)) {
        std::snprintf(line, sizeof line, "actuator #%d is moving from %d to %d", s.axis + 1, s.from,
                      s.to);
        return line;
    }
    if (rig.doubts.empty())
        return "certain";
    // The same reasons a start gives before it asks.
    std::string text = "in doubt:";
    for (const std::string& d : rig.doubts)
        text += " " + d;
    return text;
}

namespace {

bool Certain(const RigView& rig) {
    return rig.journal.status == JournalStatus::Ok && !Moving(rig) && rig.doubts.empty();
}

} // namespace

std::string RigLines(const std::vector<RigView>& rigs) {
    std::string out;
    for (const RigView& rig : rigs) {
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
        if (out.size() > 1)
            out += ",";
        out += "{\"rig\":" + JsonString(rig.name) + ",\"server\":" + JsonString(rig.server) +
               ",\"port\":" + std::to_string(rig.port + 1) +
               ",\"device\":" + JsonString(rig.device) + ",\"positions\":";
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
        out += std::string(",\"certain\":") + (Certain(rig) ? "true" : "false") +
               ",\"moving\":" + (Moving(rig) ? "true" : "false") +
               ",\"doubt\":" + JsonString(Certain(rig) ? "" : Certainty(rig)) + "}";
    }
    return out + "]\n";
}

} // namespace steprig
