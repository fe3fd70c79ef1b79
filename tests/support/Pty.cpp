// What both platforms' lines do alike, over their Write and ReadSome.
#include "Pty.h"

namespace steprig::test {

void Pty::Write(const std::string& bytes) {
    Write(std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

std::vector<unsigned char> Pty::ReadAvailable(int waitMs) {
    std::vector<unsigned char> out;
    unsigned char buf[256];
    for (;;) {
        const int n = ReadSome(buf, sizeof buf, waitMs);
        if (n <= 0)
            return out;
        out.insert(out.end(), buf, buf + n);
    }
}

} // namespace steprig::test
