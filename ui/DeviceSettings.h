// The port and speed remembered between runs, as the operator window sees
// them: read when the window is made, written when the operator leaves with
// EXIT. Where and how they are kept is the program's business.
#pragma once

namespace steprig {

struct DeviceSettings {
    int port;  // index in the port list
    int speed; // position of the speed slider
};

class IDeviceSettings {
public:
    // The stored values; a value that is absent or unusable reads as its default.
    virtual DeviceSettings Load() const = 0;
    // Stores both values; a failure goes unnoticed.
    virtual void Store(const DeviceSettings& settings) = 0;

protected:
    ~IDeviceSettings() = default;
};

} // namespace steprig
