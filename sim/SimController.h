// The simulated stepper controller: decodes the received bytes, runs the
// motors in motor time and produces the status answers, with the faults it
// was asked to inject.
#pragma once

#include "sim/SimDecoder.h"
#include "sim/SimFaults.h"
#include "sim/SimMotors.h"

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace steprig {

struct SimCounters {
    long nBytesRx = 0;
    long nBytesTx = 0;
    long nConnect = 0;
    long nDisconnect = 0;
    long nSelect = 0;
    long nDirection = 0;
    long nSpeed = 0;
    long nSteps = 0;
    // Step commands that came while their channel's motor still ran: a
    // client that does not wait for the answer 0 sends them.
    long nStepsWhileMoving = 0;
    long nStatus = 0;
    long nErrors = 0;
};

// How many error descriptions are kept, the most recent ones.
constexpr int kSimKeptErrors = 5;

class SimController {
public:
    explicit SimController(const SimFaults& faults = {});

    // Takes one received byte and appends any answer to `tx` (counted in
    // nBytesTx). Returns true when the byte ended a command or a protocol
    // error.
    bool Feed(std::uint8_t byte, std::vector<std::uint8_t>& tx);
    // Lets `ms` of motor time pass.
    void Advance(double ms) { m_motors.Advance(ms); }

    const SimMotors& Motors() const { return m_motors; }
    // Where the motors stand when the simulator starts.
    void PlaceMotors(const int positions[kSimMotors]) {
        for (int k = 0; k < kSimMotors; ++k)
            m_motors.Place(k, positions[k]);
    }
    bool Connected(int channel) const { return m_bConnected[channel]; }
    int SpeedCode(int channel) const { return m_nSpeed[channel]; }
    const SimCounters& Counters() const { return m_counters; }
    // Oldest first.
    const std::deque<std::string>& Errors() const { return m_errors; }

private:
    void Execute(const SimCommand& command, std::vector<std::uint8_t>& tx);
    void AnswerStatus(int channel, std::vector<std::uint8_t>& tx);
    void AddError(std::string text);
    std::uint8_t Garbage();

    SimFaults m_faults;
    SimDecoder m_decoder;
    SimMotors m_motors;
    SimCounters m_counters;
    std::deque<std::string> m_errors;
    bool m_bConnected[kSimChannels] = {};
    int m_nSelected[kSimChannels] = {};      // 0 = first motor, 1 = second
    int m_nDirection[kSimChannels] = {1, 1}; // +1 up, -1 down
    int m_nSpeed[kSimChannels] = {kSimDefaultSpeedCode, kSimDefaultSpeedCode};
    long m_nAnswered = 0;
    // A fixed seed, so that a run with garbage can be repeated.
    std::minstd_rand m_random{12345};
};

} // namespace steprig
