/*
 * Writes the simulator's byte log through a C stdio stream that the object owns and closes in its
 * destructor.
 */
#include "sim/SimByteLog.h"

#include <cerrno>
#include <cstring>

namespace steprig {

SimByteLog::~SimByteLog() {
    if (m_pFile)
        std::fclose(m_pFile);
}

bool SimByteLog::Open(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // The old log is closed only after the new one has opened, so a failed Open leaves the
    // previous log in use.
    if (m_pFile)
        std::fclose(m_pFile);
    m_pFile = file;
    return true;
}

void SimByteLog::Write(double seconds, bool bSent, std::uint8_t byte) {
    if (!m_pFile)
        return;
    std::fprintf(m_pFile, "%.6f %s %02X\n", seconds, bSent ? "tx" : "rx", byte);
    std::fflush(m_pFile);
}

} // namespace steprig
