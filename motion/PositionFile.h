// Position files: the four position counters as text, one line each.
#pragma once

#include "files/FileReplace.h"
#include "model/ActuatorTable.h"

#include <string>

namespace steprig {

// Bytes a read takes from one line, as fgets with a buffer of 250 does: a
// longer line goes on in the next read.
constexpr int kPositionLineChars = 249;

// "%d" CR LF for each counter: the bytes of a position file, the same on
// every platform.
std::string PositionText(const int pos[kActuators]);

// How a save ended, for the messages that tell the two failures apart.
enum class SaveStatus { Ok, CantCreate, CantWrite };

// Saves the text through ReplaceFileContents: a failed save leaves the old
// file as it was wherever a temporary file can be made beside it.
SaveStatus WritePositionFile(const std::string& path, const int pos[kActuators]);

// The message of a failed save ("Can't create file", "Can't write file");
// empty for Ok.
std::string SaveFailureText(SaveStatus status);

// The leading integer of a line by the atoi rule (white space, sign, digits
// up to the first other character, none gives 0); a number beyond the int
// range gives the nearest int.
int ParsePositionLine(const char* line, std::size_t length);

// Reads up to four lines of text into targets[0 ...]; targets of lines that
// are missing are left as they were. Returns the number of lines read.
int ParsePositions(const std::string& text, int targets[kActuators]);

// The same from a file. False when the file cannot be opened or read; then
// targets are untouched and *linesRead is 0.
bool ReadPositionFile(const std::string& path, int targets[kActuators], int* linesRead);

// The rule a script's read keeps, stricter than the window's: each line is
// an optional sign and digits within the int range, white space around; at
// most four lines. False with "LINE: why" in *why at the first line that is
// not; then targets are untouched.
bool ParseStrictPositions(const std::string& text, int targets[kActuators], int* lines,
                          std::string* why);

// The same from a file; *why is "Can't open file" when it cannot be read.
bool ReadStrictPositionFile(const std::string& path, int targets[kActuators], int* lines,
                            std::string* why);

} // namespace steprig
