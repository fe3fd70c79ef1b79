/*
 * Draws a single, constantly rewritten line showing how far the current move has come. Span
 * records the actuator, start, target and start time. Chunk starts a new span whenever any of
 * these change. Progress redraws the line with "\r" and the erase-to-end-of-line escape, and Clear
 * erases it only if something was drawn.
 */
#include "cmd/TerminalProgress.h"

#include "motion/MoveEstimate.h"

#include <cstdlib>

namespace steprig {

void TerminalProgress::Span(int actuator, int from, int to) {
    m_actuator = actuator;
    m_from = from;
    m_target = to;
    m_start = std::chrono::steady_clock::now();
}

void TerminalProgress::Progress(int actuator, int position) {
    if (!m_shown || actuator != m_actuator)
        return;
    // The step counts are computed in long long, so that subtracting two int positions cannot
    // overflow.
    const long long all = std::llabs(static_cast<long long>(m_target) - m_from);
    const long long done = std::llabs(static_cast<long long>(position) - m_from);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    const int rest = static_cast<int>(std::llabs(static_cast<long long>(m_target) - position));
    // With a known speed, the time left comes from SendMoveMs for the remaining steps. Otherwise
    // it is extrapolated from the time elapsed: for example, 400 of 1000 steps after 2 s gives 2 ×
    // 600 / 400 = 3 s. Before the first step the value is -1, and no time is shown.
    const double left = m_speed > 0 ? SendMoveMs(rest, m_speed) / 1000.0
                        : done > 0  ? elapsed * static_cast<double>(all - done) / done
                                    : -1;
    std::fprintf(m_to, "\r%s\x1b[K", Text(actuator, done, all, left).c_str());
    std::fflush(m_to);
    m_drawn = true;
}

void TerminalProgress::Chunk(int actuator, int from, int to, int position) {
    if (actuator != m_actuator || from != m_from || to != m_target)
        Span(actuator, from, to);
    Progress(actuator, position);
}

void TerminalProgress::Clear() {
    if (!m_drawn)
        return;
    std::fputs("\r\x1b[K", m_to);
    std::fflush(m_to);
    m_drawn = false;
}

std::string TerminalProgress::Text(int actuator, long long done, long long all,
                                   double secondsLeft) {
    std::string text = "actuator " + std::to_string(actuator) + ": " + std::to_string(done) +
                       " of " + std::to_string(all) + " steps";
    // Seconds are rounded to the nearest whole second, so 2.6 shows as 3.
    if (secondsLeft >= 0)
        text += ", " + std::to_string(static_cast<long long>(secondsLeft + 0.5)) + " s left";
    return text;
}

} // namespace steprig
