// A rig is a program name: its settings, its state folder and its endpoint
// are named after it, so the name must be usable as a plain file name and a
// registry key on both platforms.
#pragma once

#include <string>

namespace steprig {

constexpr std::size_t kRigNameMax = 64;

// True when `name` is 1 ... 64 letters, digits, spaces, "-", "_" and ".",
// not starting with ".", not ending with a space or ".", and not a Windows
// device name (CON, NUL, COM1, ...); otherwise false with the reason, one
// line, in *why.
bool ValidRigName(const std::string& name, std::string* why);

} // namespace steprig
