// Pictures of a test's window, so that the Linux and the Windows window can
// be laid side by side: one PNG per test in $STEPRIG_SCREENSHOT_DIR, or in
// <build>/test-output/screenshots/ when that is not set.
#pragma once

#include "XServer.h"

#include <string>

namespace steprig::e2e {

// The running test as "Suite.Name", parameter suffixes included, with every
// "/" turned into "-" so that it serves as a file name.
std::string CurrentTestName();

// Writes window `w` of `display` to <folder>/<name>.png (ImageMagick's
// import). The path written; empty when it failed.
std::string SaveScreenshot(const std::string& display, WindowId w, const std::string& name);

} // namespace steprig::e2e
