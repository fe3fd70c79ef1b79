// The text of --help.
#pragma once

namespace steprig {

extern const char kUsage[];

} // namespace steprig
