// The commands a request may name, with the words each takes, and the rule
// for what is served while the owner is busy.
#pragma once

#include <string>
#include <vector>

namespace steprig {

struct ControlRequest;
struct ControlAnswer;

// Checks the command name and its words (count of plain words, known flags,
// none twice). Numbers are left to the owner, which reads them as its
// command line does. False with the reason in error.
bool CheckCommand(const std::string& command, const std::vector<std::string>& args,
                  std::string& error);

// Status and stop are served at any time, also while a move runs.
bool ServedWhileBusy(const ControlRequest& request);

// "Steprig is busy." with exit 5.
ControlAnswer BusyAnswer();

} // namespace steprig
