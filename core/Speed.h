// The motor speed: the slider's value 0 ... 100 (stored as such), clamped to
// 1 ... 100 when a move goes out, and the speed code k the controller takes.
#pragma once

namespace steprig {

constexpr int kSliderMin = 0;
constexpr int kSliderMax = 100;
constexpr int kDefaultSpeed = 50;

constexpr int kMinSpeed = 1;
constexpr int kMaxSpeed = 100;

constexpr bool IsSpeed(int speed) {
    return speed >= kMinSpeed && speed <= kMaxSpeed;
}

constexpr int ClampSpeed(int speed) {
    return speed < kMinSpeed ? kMinSpeed : speed > kMaxSpeed ? kMaxSpeed : speed;
}

// The speed code k (3 ... 126), also the milliseconds one step takes.
constexpr int SpeedCode(int speed) {
    return 124 / ClampSpeed(speed) + 2;
}

} // namespace steprig
