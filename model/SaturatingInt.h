#pragma once

namespace steprig {

// The int nearest to v: values beyond the int range stop at its ends instead
// of wrapping round. Every step count wider than int goes through here.
int SaturateToInt(long long v);

// Truncation toward zero, then saturated as above; NaN becomes 0. Casting a
// double beyond the int range directly would be undefined behaviour.
int TruncateToSaturatedInt(double v);

} // namespace steprig
