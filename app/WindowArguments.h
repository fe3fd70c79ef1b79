// The window's command line: "--rig NAME" (or "--rig=NAME") runs it as the
// program NAME; other words are left to the toolkit, as before.
#pragma once

#include <string>
#include <vector>

namespace steprig {

// The rig named on the command line into *rig (empty: none named). False
// with a message for the operator in *error when the name is missing or not
// a valid rig name.
bool ParseWindowArguments(const std::vector<std::string>& args, std::string* rig,
                          std::string* error);

// Parses the arguments and, where they are refused, tells the operator in a
// message box and on stderr. False when the program must end.
bool RigFromCommandLine(const std::vector<std::string>& args, std::string* rig);

} // namespace steprig
