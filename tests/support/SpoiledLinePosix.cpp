/*
 * Opens the device non-blocking and without making it the controlling terminal, ORs the flags into
 * its current settings and closes it again; a failed get or set still closes the descriptor before
 * returning false.
 */
#include "SpoiledLine.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace steprig::test {

bool SpoilLine(const std::string& device) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios t{};
    bool ok = tcgetattr(fd, &t) == 0;
    if (ok) {
        t.c_iflag |= ICRNL | INLCR | IXON | IXOFF | IXANY | ISTRIP | IUCLC | BRKINT | PARMRK;
        t.c_oflag |= OPOST | ONLCR | OCRNL | OLCUC;
        t.c_lflag |= ECHO | ECHOE | ECHONL | ICANON | ISIG | IEXTEN;
        t.c_cflag |= PARENB;
        ok = tcsetattr(fd, TCSANOW, &t) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace steprig::test
