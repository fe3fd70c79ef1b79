#include "app/WindowSlot.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace steprig {

namespace {

// A name in the abstract socket namespace: the system frees it when the
// program ends, however it ends, and it leaves no file behind.
std::string SlotName(int n) {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (!display || !display[0])
        display = std::getenv("DISPLAY");
    return "steprig-window/" + std::to_string(getuid()) + "/" + (display ? display : "") + "/" +
           std::to_string(n);
}

bool Bind(int fd, const std::string& name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() + 1 > sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

} // namespace

WindowSlot::WindowSlot() {
    for (int n = 0; n < kWindowSlots; ++n) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        if (Bind(fd, SlotName(n))) {
            m_number = n;
            m_handle = fd;
            return;
        }
        close(fd);
    }
}

WindowSlot::~WindowSlot() {
    if (m_handle >= 0)
        close(static_cast<int>(m_handle));
}

} // namespace steprig
