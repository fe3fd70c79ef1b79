// The stepper controller's wire protocol: every byte the link sends. A command
// is an address byte, a command byte and, for speed and step, one argument.
// On channel B every byte after the address carries bit 7.
#pragma once

#include "core/Speed.h"
#include "core/Steps.h"

namespace steprig {
namespace wire {

constexpr unsigned char kChannelA = 0x40; // actuators #1 and #2
constexpr unsigned char kChannelB = 0xC0; // actuators #3 and #4
constexpr unsigned char kChannelBBit = 0x80;

constexpr unsigned char kConnect = 'R';
constexpr unsigned char kDisconnect = 'r';
constexpr unsigned char kSelectFirst = 'm';
constexpr unsigned char kSelectSecond = 'M';
constexpr unsigned char kDirectionUp = 'D';
constexpr unsigned char kDirectionDown = 'd';
constexpr unsigned char kSpeed = 'V';
constexpr unsigned char kStep = 's';
constexpr unsigned char kStatus = 'S';

// 57600 baud, 8N2: a start bit, 8 data bits and 2 stop bits a byte.
constexpr double kByteMs = 11.0 * 1000.0 / 57600.0;
// A step command: address, command and the number of steps.
constexpr int kStepCommandBytes = 3;

// A status answer of 0 means the motion has finished; the controller
// answers 1 while its motor runs.
constexpr int kStatusIdle = 0;
constexpr int kStatusBusy = 1;

// A full chunk waits 0.9 k per step before its first status query, a
// remainder chunk k per step.
constexpr int FullChunkWaitMs(int k) {
    return 90 * k;
}
constexpr int RemainderWaitMs(int steps, int k) {
    return steps * k;
}

} // namespace wire
} // namespace steprig
