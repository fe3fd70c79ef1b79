// The simulator's serving loop: takes bytes from the terminal, feeds the
// controller, sends its answers, keeps the log and the state file, and
// advances motor time by measured elapsed time.
#pragma once

#include "sim/SimByteLog.h"
#include "sim/SimController.h"
#include "sim/SimOptions.h"
#include "sim/SimPty.h"
#include "sim/SimState.h"
#include "sim/SimTiming.h"

#include <csignal>
#include <cstdint>
#include <deque>

namespace steprig {

// While a motor runs the loop wakes at least this often, so that a longer
// gap between two wake-ups can only be a clock jump.
constexpr double kSimMaxWaitMs = 50.0;

class SimServer {
public:
    SimServer(const SimOptions& options, SimPty& pty, SimByteLog& log);

    // Serves until `stop` becomes nonzero. The signals that set it are to be
    // blocked by the caller; `waitMask` is the mask in force while waiting,
    // so that a signal cannot slip in between the check and the wait.
    void Run(const volatile std::sig_atomic_t& stop, const sigset_t& waitMask);

    const SimController& Controller() const { return m_controller; }
    std::string StateText() const { return FormatSimState(m_controller, m_line); }

private:
    void Tick(double nowMs);
    void TakeDue(double nowMs);
    void SendDue(double nowMs);
    void WriteOut(std::deque<std::uint8_t>& queue, size_t count, double nowMs);
    double HeldUntilMs() const {
        return m_dHeldSinceMs + static_cast<double>(m_options.nLatencyMs);
    }
    void Wait(double nowMs, const sigset_t& waitMask);
    void ReadAvailable();
    void HangUp();
    void WriteState();
    double Seconds(double nowMs) const { return (nowMs - m_dStartMs) / 1000.0; }

    const SimOptions& m_options;
    SimPty& m_pty;
    SimByteLog& m_log;
    SimController m_controller;
    SimLineState m_line;
    std::deque<std::uint8_t> m_rx;
    std::deque<std::uint8_t> m_tx;
    // Sent bytes an adapter's latency timer still holds, since m_dHeldSinceMs.
    std::deque<std::uint8_t> m_held;
    double m_dHeldSinceMs = 0;
    SimPacer m_rxPacer;
    SimPacer m_txPacer;
    double m_dStartMs;
    SimElapsed m_elapsed;
    bool m_bWasMoving[kSimChannels] = {};
    bool m_bDirty = true;
    bool m_bStateWarned = false;
};

} // namespace steprig
