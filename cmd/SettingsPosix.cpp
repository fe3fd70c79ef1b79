// The window's settings on Linux: the INI file of its settings layer,
// $XDG_CONFIG_HOME (default ~/.config) / organization / program.conf.

#include "cmd/StoredSettings.h"
#include "rig/SettingsNames.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace steprig {

namespace {

std::string ConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config";
}

} // namespace

StoredSettings ReadStoredSettings() {
    const std::string path =
        ConfigHome() + "/" + kProfileOrganization + "/" + kProfileProgram + ".conf";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return DefaultStoredSettings();
    std::ostringstream text;
    text << in.rdbuf();
    return ParseSettingsIni(text.str());
}

} // namespace steprig
