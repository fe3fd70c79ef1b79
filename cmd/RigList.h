// "steprig-cmd rigs": the rigs this user has, each as its settings, its
// journal and its endpoint tell it, found without opening a port, taking a
// lock or making a file.
#pragma once

#include "journal/JournalRecord.h"
#include "model/ActuatorTable.h"
#include "rig/PositionDoubts.h"

#include <string>
#include <vector>

namespace steprig {

struct RigView {
    std::string name;
    // "window", "serve", "nobody", or "unknown" for a server that did not
    // say what it is or did not answer.
    std::string server;
    int port = 0; // the stored port's index
    std::string device;
    JournalRead journal;
    // The doubts kept beside the journal; whether the state folder exists.
    std::vector<Doubt> doubts;
    bool folder = false;
    // A server answered the status: its own record wins over the files,
    // which it may be unable to write. The lines it said: the move that
    // runs, then the doubts.
    bool answered = false;
    std::vector<std::string> servedNotes;
};

// The rigs with settings of Steprig's or a state folder that holds a
// journal, sorted by name; names that are no rig name are passed over.
std::vector<std::string> RigNames();

// What `name`'s settings, journal and endpoint say; `folder` is the
// working folder sent with the endpoint's status request. The journal is
// judged under `table` as a start would judge it.
RigView LookAtRig(const std::string& name, const std::string& folder, const CActuatorTable& table);

// Whether the positions can be trusted, as one phrase: "certain", or why
// not.
std::string Certainty(const RigView& rig);

// One tab-separated line per rig: name, server, port, device, the four
// positions, the certainty.
std::string RigLines(const std::vector<RigView>& rigs);
// All of them as one JSON array.
std::string RigsJson(const std::vector<RigView>& rigs);

} // namespace steprig
