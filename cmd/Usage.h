// The text of --help, in the words of the platform it runs on.
#pragma once

#include <string>

namespace steprig {

enum class HelpPlatform { Linux, Windows };

// The environment variable that names the rig when --rig does not.
constexpr char kRigVariable[] = "STEPRIG_RIG";

std::string UsageText(HelpPlatform platform);

// The platform this program is built for.
HelpPlatform ThisHelpPlatform();

} // namespace steprig
