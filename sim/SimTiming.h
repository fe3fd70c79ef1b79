// Time keeping of the simulator: motor time from measured elapsed time, and
// the pace of a 57600 baud line.
#pragma once

namespace steprig {

// An elapsed time above this is a clock jump (a suspended machine, a stopped
// process), not motor time: the server wakes far more often while a motor
// moves.
constexpr double kSimMaxTickMs = 1000.0;
// 57600 baud, 8N2: a start bit, 8 data bits and 2 stop bits per byte.
constexpr double kSimByteGapMs = 11.0 * 1000.0 / 57600.0;

// Hands out the time passed since the previous call, ignoring jumps.
class SimElapsed {
public:
    explicit SimElapsed(double nowMs) : m_dLastMs(nowMs) {}
    double Take(double nowMs) {
        const double elapsed = nowMs - m_dLastMs;
        m_dLastMs = nowMs;
        return elapsed < 0 || elapsed > kSimMaxTickMs ? 0.0 : elapsed;
    }

private:
    double m_dLastMs;
};

// Lets one byte pass every `gapMs`; a gap of 0 does not pace at all. Bytes
// that follow each other keep the line's schedule: a byte taken a little
// late (the server woke late, or wrote its state file first) does not delay
// the next one, as a UART sends them back to back. After a pause longer than
// a byte time the schedule starts again from the byte that ends it.
class SimPacer {
public:
    explicit SimPacer(double gapMs) : m_dGapMs(gapMs) {}
    bool Ready(double nowMs) const { return nowMs >= m_dNextMs; }
    bool Paces() const { return m_dGapMs > 0; }
    double WaitMs(double nowMs) const { return Ready(nowMs) ? 0.0 : m_dNextMs - nowMs; }
    void Passed(double nowMs) {
        const bool onSchedule = nowMs - m_dNextMs < m_dGapMs;
        m_dNextMs = (onSchedule ? m_dNextMs : nowMs) + m_dGapMs;
    }

private:
    double m_dGapMs;
    double m_dNextMs = 0;
};

// Milliseconds on the monotonic clock.
double SimNowMs();

} // namespace steprig
