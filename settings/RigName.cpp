#include "settings/RigName.h"

namespace steprig {

namespace {

bool Allowed(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '-' || c == '_' || c == '.';
}

// Windows opens a device, not a file, for these names with any extension, and
// drops a trailing space or "." from a file name: such a rig would share or
// lose its folder there, so they are refused on every platform alike.
bool DeviceName(const std::string& name) {
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    for (char& c : stem)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}

} // namespace

bool ValidRigName(const std::string& name, std::string* why) {
    const auto refuse = [&](const std::string& reason) {
        if (why)
            *why = "rig name \"" + name + "\" " + reason;
        return false;
    };
    if (name.empty())
        return refuse("is empty");
    if (name.size() > kRigNameMax)
        return refuse("is longer than " + std::to_string(kRigNameMax) + " characters");
    if (name[0] == '.')
        return refuse("starts with \".\"");
    for (char c : name)
        if (!Allowed(c))
            return refuse("may hold only letters, digits, spaces, \"-\", \"_\" and \".\"");
    if (name.back() == ' ' || name.back() == '.')
        return refuse("ends with a space or \".\"");
    if (DeviceName(name))
        return refuse("is a device name on Windows");
    return true;
}

} // namespace steprig
