// Sequence files for "run": read and checked whole before anything is sent.
#pragma once

#include "cmd/Command.h"

#include <cstdio>
#include <string>
#include <vector>

namespace steprig {

// Longest line a sequence may hold; a longer one is refused, not cut.
constexpr std::size_t kSequenceLineMax = 1000;

// Reads the commands of `text`: blank lines and lines starting with "#"
// (after white space) are skipped, every other line must parse. False with
// "NAME:LINE: what is wrong" in *error, where NAME is `name`.
bool ParseSequence(const std::string& name, std::FILE* text, std::vector<SequenceLine>* lines,
                   std::string* error);

// The same from the file at `path`; a file that cannot be opened is
// "PATH: cannot be read".
bool LoadSequence(const std::string& path, std::vector<SequenceLine>* lines, std::string* error);

} // namespace steprig
