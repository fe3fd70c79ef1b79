// The serial ports a rig may name: the list's fixed entries, COM1 ...
// COM16, and the port indexes there may be at all, COM1 ... COM256.
#pragma once

namespace steprig {

constexpr int kPortEntries = 16;
constexpr int kPortIndexes = 256;

} // namespace steprig
