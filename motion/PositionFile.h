// Position files: the four position counters as text, one line each.
#pragma once

#include "model/ActuatorTable.h"

#include <cstdio>
#include <string>

namespace steprig {

// Bytes a read takes from one line, as fgets with a buffer of 250 does: a
// longer line goes on in the next read.
constexpr int kPositionLineChars = 249;

enum class SaveStatus { Ok, CantCreate, CantWrite };

// Writes "%d" CR LF for each counter into f and flushes it; false on any
// write or flush error. Binary, so the line ends are the same everywhere.
bool WritePositionText(std::FILE* f, const int pos[kActuators]);

// Saves into a temporary file beside path and renames it over path only once
// it is complete, so that a failed save leaves the old file as it was. An
// existing file keeps its permission bits. CantCreate when the file cannot be
// made (missing folder, an existing target that is not a writable regular
// file); CantWrite when writing, flushing, syncing, closing or renaming fails.
SaveStatus WritePositionFile(const std::string& path, const int pos[kActuators]);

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

} // namespace steprig
