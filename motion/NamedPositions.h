// The named positions of a rig: sets of the four positions in steps, each
// under a name, kept as text one entry a line:
//     NAME = P1 P2 P3 P4 [order DIGITS]
// where DIGITS (for example 3124) say which actuator goes first.
#pragma once

#include "model/ActuatorTable.h"

#include <string>
#include <vector>

namespace steprig {

constexpr char kPositionListFile[] = "positions.txt";
// Long enough for "sample 3 after annealing", short enough for a list.
constexpr std::size_t kMaxPositionName = 64;

struct NamedPosition {
    std::string name;
    int pos[kActuators] = {};
    // Actuator indexes in the order they move; 0 1 2 3 unless given.
    int order[kActuators] = {0, 1, 2, 3};
    bool ordered = false;
};

// False with the reason when `name` cannot be an entry's name: empty, too
// long, spaces at an end, a control character or "=".
bool ValidPositionName(const std::string& name, std::string* why);
// Parses "3124" into order[]; false unless it names each actuator once.
bool ParsePositionOrder(const std::string& digits, int order[kActuators]);
std::string PositionOrderText(const int order[kActuators]);

// The list's text, one line an entry ending in "\n".
std::string EncodePositionList(const std::vector<NamedPosition>& list);
// Reads the list; blank lines and lines starting with "#" are skipped. False
// with "LINE: why" in *why at the first damaged line or duplicate name; then
// *list is untouched.
bool DecodePositionList(const std::string& text, std::vector<NamedPosition>* list,
                        std::string* why);

// The entry named `name`; null when there is none.
const NamedPosition* FindPosition(const std::vector<NamedPosition>& list, const std::string& name);

} // namespace steprig
