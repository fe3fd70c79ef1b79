/*
 * Keeps the move log's line for one request and writes it when the request ends. Begin clears the
 * request's name, actuators and step total. Chunk adds each chunk sent, keeping each actuator's
 * first start and its latest end. End takes each moved actuator's end from the final counters,
 * builds the line with the local time and how the request ended, and appends it. Chunk and End do
 * nothing unless Begin opened a request.
 */
#include "journal/MoveLog.h"

#include "files/DurableFiles.h"

#include <algorithm>
#include <ctime>

namespace steprig {

namespace {

// When localtime fails the stamp is an empty string, since buf starts empty.
std::string LocalTime() {
    const std::time_t now = std::time(nullptr);
    const std::tm* t = std::localtime(&now);
    char buf[32] = "";
    if (t)
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", t);
    return buf;
}

const char* EndText(RequestEnd how) {
    switch (how) {
    case RequestEnd::Done:
        return "done";
    case RequestEnd::Stopped:
        return "stopped";
    case RequestEnd::GaveUp:
        return "gave up";
    case RequestEnd::NotRecorded:
        return "not recorded";
    case RequestEnd::Unrecorded:
        return "reached, not recorded";
    }
    return "";
}

} // namespace

void CMoveLog::Begin(const char* name) {
    m_name = name;
    m_open = true;
    m_axes.clear();
    m_steps = 0;
}

void CMoveLog::Chunk(int axis, int from, int to) {
    if (!m_open || !IsActuatorIndex(axis))
        return;
    // Only an actuator's first chunk sets its start; later chunks move only its end. Example:
    // chunks 0 -> 100 and 100 -> 200 on one actuator give 0 -> 200 and 200 steps.
    if (std::find(m_axes.begin(), m_axes.end(), axis) == m_axes.end()) {
        m_axes.push_back(axis);
        m_from[axis] = from;
    }
    m_to[axis] = to;
    // The difference is taken in long long, so two ints far apart cannot overflow it; 5 -> -3 adds
    // 8 steps.
    m_steps += to > from ? static_cast<long long>(to) - from : static_cast<long long>(from) - to;
}

std::string CMoveLog::Describe(const std::string& name, const std::vector<int>& axes,
                               const int from[kActuators], const int to[kActuators],
                               long long steps, RequestEnd how) {
    std::string line = name;
    if (axes.empty())
        line += "  nothing sent";
    for (std::size_t i = 0; i < axes.size(); ++i) {
        const int a = axes[i];
        // Actuators are shown counting from one, so index 0 reads as "#1".
        line += (i == 0 ? "  #" : ", #") + std::to_string(a + 1) + " " + std::to_string(from[a]) +
                " -> " + std::to_string(to[a]);
    }
    return line + "  " + std::to_string(steps) + " steps  " + EndText(how);
}

bool CMoveLog::End(RequestEnd how, const int positions[kActuators], std::string* reason) {
    if (!m_open)
        return true;
    m_open = false;
    // A request that stopped or gave up shows where the counter ended, not the last chunk's
    // target.
    for (int a : m_axes)
        m_to[a] = positions[a];
    // With no path set, the request is closed and counts as written.
    if (m_path.empty())
        return true;
    const std::string line =
        LocalTime() + "  " + Describe(m_name, m_axes, m_from, m_to, m_steps, how) + "\n";
    // When this line would take the file past kMaxBytes, the file is moved to ".1" first, so the
    // line starts a fresh log. If that move fails, nothing is appended and the reason is returned.
    if (FileSize(m_path) + static_cast<long long>(line.size()) > kMaxBytes) {
        const FileResult moved = MoveOver(m_path, m_path + ".1");
        if (!moved.ok) {
            *reason = moved.reason;
            return false;
        }
    }
    const FileResult r = AppendToFile(m_path, line);
    if (!r.ok)
        *reason = r.reason;
    return r.ok;
}

} // namespace steprig
