// The text steprig-cmd prints for a failure, the same whether the command
// ran here or in the running Steprig that served it.
#pragma once

#include "script/Command.h"

#include <string>

namespace steprig {

constexpr char kProgram[] = "steprig-cmd";

// A bad command line: the reason and the hint to --help.
std::string UsageErrorText(const std::string& why);

// The error lines of `cmd` as printed, each ending in a newline: a
// sequence's lines name their file already, every other line gets the
// program's name in front.
std::string ErrorText(const Command& cmd, const std::string& err);

} // namespace steprig
