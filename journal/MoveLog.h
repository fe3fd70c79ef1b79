// The move log: one text line per request, with the local time, the
// actuators it moved (from, to), the steps sent and how it ended. The file
// starts afresh once it would pass about 1 MB, with one older file kept.
#pragma once

#include "core/PositionRecorder.h"

#include <string>
#include <vector>

namespace steprig {

class CMoveLog {
public:
    static constexpr long long kMaxBytes = 1000000;

    // The log is `path`; the older one `path` + ".1".
    void SetPath(const std::string& path) { m_path = path; }

    void Begin(const char* name);
    // Each chunk sent during the request, in order.
    void Chunk(int axis, int from, int to);
    // Writes the request's line, each actuator it moved ending at its
    // counter in `positions`; false with the reason when that fails.
    bool End(RequestEnd how, const int positions[kActuators], std::string* reason);

    // The line for a request, without the time stamp and the "\n".
    static std::string Describe(const std::string& name, const std::vector<int>& axes,
                                const int from[kActuators], const int to[kActuators],
                                long long steps, RequestEnd how);

private:
    std::string m_path;
    std::string m_name;
    bool m_open = false;
    std::vector<int> m_axes; // in the order first moved
    int m_from[kActuators] = {};
    int m_to[kActuators] = {};
    long long m_steps = 0;
};

} // namespace steprig
