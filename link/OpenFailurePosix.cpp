#include "link/OpenFailurePosix.h"

#include <cerrno>
#include <cstring>

namespace steprig {

namespace {

const char kNoDevice[] = "no such device.";
// Debian gives serial devices to group dialout; membership counts from the
// next login on.
const char kDenied[] = "permission denied. Join the dialout group "
                       "(sudo usermod -aG dialout $USER) and log in again.";
const char kHeld[] = "held by another program.";
const char kNotSerial[] = "not a serial port.";

std::string Reason(int err) {
    switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    // A ttyS<n> with no UART behind it, or an adapter pulled while opening.
    case EIO:
        return kNoDevice;
    case EACCES:
    case EPERM:
        return kDenied;
    // Another program's exclusive claim or advisory lock.
    case EBUSY:
    case EWOULDBLOCK:
        return kHeld;
    case ENOTTY:
        return kNotSerial;
    default:
        return std::string(std::strerror(err)) + ".";
    }
}

} // namespace

std::string OpenFailureLine(int err, const std::string& device, const std::string& entry) {
    if (device.empty())
        return entry + ": " + kNoDevice;
    return device + ": " + Reason(err);
}

} // namespace steprig
