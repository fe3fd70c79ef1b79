// A point in time on an injectable clock, and how long a blocking call may
// wait before it has to come back and look at the clock again.
#pragma once

#include "link/Clock.h"

#include <optional>

namespace steprig {

class CDeadline {
public:
    // A deadline `ms` from now on `clock`; a negative `ms` never expires.
    CDeadline(IClock& clock, double ms);

    bool Unbounded() const { return m_unbounded; }
    // Milliseconds left, recomputed from the clock on every call; never
    // negative, infinite when unbounded.
    double RemainingMs() const;
    bool Expired() const { return !m_unbounded && RemainingMs() <= 0; }
    // The wait for one poll(): what is left, rounded up to whole
    // milliseconds, at most kClockSliceMs.
    int SliceMs() const;

private:
    IClock& m_clock;
    double m_end;
    bool m_unbounded;
};

// A read's two bounds: its total, and the gap after the last byte, which is
// set once a byte has come. Expired when either is; what is left is what the
// earlier of them leaves.
bool AnyExpired(const CDeadline& total, const std::optional<CDeadline>& gap);
double LeftMs(const CDeadline& total, const std::optional<CDeadline>& gap);

} // namespace steprig
