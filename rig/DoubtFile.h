// The doubts kept beside the journal, so that a doubt outlives the program
// that met it: a journal record holds the counters, not whether they can be
// trusted. The journal's owner writes the file; it is written before a
// record that depends on it and cleared only after the record that resolves
// it, so that a program killed in between leaves a doubt, never a false
// certainty. A program that moves without recording adds its doubt before
// its first step, so that every later start sees the journal stale.
#pragma once

#include "files/FileResult.h"
#include "rig/PositionDoubts.h"

#include <string>
#include <vector>

namespace steprig {

constexpr char kDoubtFileName[] = "positions.doubt";

// The file's bytes for `doubts`, the counters standing at `pos` and the
// journal's last record being `seq`; a header alone when there are none.
std::string EncodeDoubts(const std::vector<Doubt>& doubts, const int pos[kActuators],
                         long long seq);
// The doubts the bytes hold; false when they are no doubt file.
bool DecodeDoubts(const std::string& bytes, std::vector<Doubt>* doubts);

// The doubts kept in `folder`; none when there is no file. A file that
// cannot be read or is damaged puts all four actuators in doubt.
std::vector<Doubt> ReadDoubtFile(const std::string& folder);
// Replaces the file in `folder` durably.
FileResult WriteDoubtFile(const std::string& folder, const std::vector<Doubt>& doubts,
                          const int pos[kActuators], long long seq);
// Adds `d`, a doubt without a range, to the doubts kept in `folder`, keeping
// what the owner wrote there. Writes nothing through a link or where the
// folder is not one.
FileResult AddToDoubtFile(const std::string& folder, const Doubt& d);

} // namespace steprig
