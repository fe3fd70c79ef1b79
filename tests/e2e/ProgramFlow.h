// What the tests of the real program share: the controls they press, the
// bytes of connecting and disconnecting, and how long an answer may take.
#pragma once

#include "res/Resource.h"

namespace steprig::e2e {

constexpr int kExit = IDC_EXIT;
constexpr int kGo = IDC_GO;
constexpr int kActuator3 = IDC_ACTUATOR[2];
constexpr int kMoveSteps = IDC_MOVE_STEPS;
constexpr int kConnect = IDC_CONNECT;
constexpr int kReset = IDC_RESET;
constexpr int kAbsolute = IDC_ABSOLUTE;

// Bounds for what takes a fraction of a second on an idle machine.
constexpr int kBoxTimeoutMs = 10000;
constexpr int kExitTimeoutMs = 10000;
constexpr int kLineTimeoutMs = 10000;

constexpr char kConnectBytes[] = "40 52 C0 D2";
constexpr char kDisconnectBytes[] = "40 72 C0 F2";

} // namespace steprig::e2e
