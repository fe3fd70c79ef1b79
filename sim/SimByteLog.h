// The byte log: one line per byte received or sent, flushed at once so that
// a reader (a test, tail -f) sees it while the simulator runs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace steprig {

class SimByteLog {
public:
    SimByteLog() = default;
    SimByteLog(const SimByteLog&) = delete;
    SimByteLog& operator=(const SimByteLog&) = delete;
    ~SimByteLog();

    // Starts a new log at `path`; false with a message in `error` on failure.
    bool Open(const std::string& path, std::string& error);
    // "12.345678 rx 40": seconds since the start, direction, the byte in hex.
    // Does nothing while no log is open.
    void Write(double seconds, bool bSent, std::uint8_t byte);

private:
    std::FILE* m_pFile = nullptr;
};

} // namespace steprig
