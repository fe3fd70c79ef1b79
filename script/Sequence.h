// Sequence files for "run": read and checked whole before anything is sent.
#pragma once

#include "script/Command.h"

#include <cstdio>
#include <string>
#include <vector>

namespace steprig {

// Longest line a sequence may hold; a longer one is refused, not cut.
constexpr std::size_t kSequenceLineMax = 1000;

// Reads the commands of `text`: blank lines and lines starting with "#"
// (after white space) are skipped, every other line must parse. False with
// "NAME:LINE: what is wrong" in *error, where NAME is `name`.
// When `raw` is set it receives every line as read (without its line end),
// for a running Steprig that carries the sequence out.
bool ParseSequence(const std::string& name, std::FILE* text, std::vector<SequenceLine>* lines,
                   std::string* error, std::vector<std::string>* raw = nullptr);

// The same from the file at `path`; a file that cannot be opened is
// "PATH: cannot be read".
bool LoadSequence(const std::string& path, std::vector<SequenceLine>* lines, std::string* error,
                  std::vector<std::string>* raw = nullptr);

// The same from the lines a client read from the file named `name`.
bool ParseSequenceLines(const std::string& name, const std::vector<std::string>& raw,
                        std::vector<SequenceLine>* lines, std::string* error);

} // namespace steprig
