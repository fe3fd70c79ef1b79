/*
 * Keeps each deadline's end time fixed when it is built and recomputes what is left from the clock
 * on every query; the free functions combine a read's total bound with its optional gap bound.
 */
#include "link/Deadline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace steprig {

CDeadline::CDeadline(IClock& clock, double ms)
    : m_clock(clock), m_end(clock.NowMs() + ms), m_unbounded(ms < 0) {}

double CDeadline::RemainingMs() const {
    if (m_unbounded)
        return std::numeric_limits<double>::infinity();
    return std::max(0.0, m_end - m_clock.NowMs());
}

int CDeadline::SliceMs() const {
    // 2.3 ms left waits 3 ms, so a poll never returns just before the deadline; an unbounded
    // deadline's infinity is capped to kClockSliceMs before the cast.
    const double left = std::ceil(RemainingMs());
    return static_cast<int>(std::min<double>(left, kClockSliceMs));
}

bool AnyExpired(const CDeadline& total, const std::optional<CDeadline>& gap) {
    return total.Expired() || (gap && gap->Expired());
}

double LeftMs(const CDeadline& total, const std::optional<CDeadline>& gap) {
    return gap ? std::min(total.RemainingMs(), gap->RemainingMs()) : total.RemainingMs();
}

} // namespace steprig
