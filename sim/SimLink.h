// The symlink through which clients find the simulator's terminal.
#pragma once

#include <string>

namespace steprig {

// Makes `link` a symlink to `target`. A symlink already at `link` whose target
// is gone is replaced; a live symlink or any other file is left alone and
// reported in `error`.
bool PlaceSimLink(const std::string& link, const std::string& target, std::string& error);

// Removes `link` if it still points to `target`.
void RemoveSimLink(const std::string& link, const std::string& target);

} // namespace steprig
