// "positions import FILE" and "positions export FILE": copy a rig's named
// positions from or to a file. Done by steprig-cmd itself, since the file
// is the caller's, wherever a Steprig serves the rig.
#pragma once

#include <string>

namespace steprig {

// Replaces the list in `stateFolder` by the one in `file`, read and checked
// whole first. False with the reason ("FILE:LINE: why"); the list unchanged.
bool ImportPositionList(const std::string& stateFolder, const std::string& file, std::string* why);
// Writes the list in `stateFolder` to `file`; false with the reason.
bool ExportPositionList(const std::string& stateFolder, const std::string& file, std::string* why);

} // namespace steprig
