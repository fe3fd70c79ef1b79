// The program's working folder as an absolute path, so that a running
// Steprig that serves a command finds the files the command names where
// the command was given. Defined by the platform's file.
#pragma once

#include <string>

namespace steprig {

// Empty when the system cannot say.
std::string WorkingFolder();

} // namespace steprig
