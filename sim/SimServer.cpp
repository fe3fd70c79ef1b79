#include "sim/SimServer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <sys/select.h>
#include <unistd.h>

namespace steprig {

namespace {

// The most bytes one write to the terminal carries.
constexpr size_t kTxBlock = 256;

} // namespace

SimServer::SimServer(const SimOptions& options, SimPty& pty, SimByteLog& log)
    : m_options(options), m_pty(pty), m_log(log), m_controller(options.faults),
      m_rxPacer(options.bLineRate ? kSimByteGapMs : 0.0),
      m_txPacer(options.bLineRate ? kSimByteGapMs : 0.0), m_dStartMs(SimNowMs()),
      m_elapsed(m_dStartMs) {
    m_controller.PlaceMotors(options.nStart);
}

void SimServer::Run(const volatile std::sig_atomic_t& stop, const sigset_t& waitMask) {
    if (m_options.nHangupAfter == 0)
        HangUp();
    while (!stop) {
        const double now = SimNowMs();
        Tick(now);
        TakeDue(now);
        // The state is current before the answer to a command leaves.
        if (m_bDirty)
            WriteState();
        SendDue(now);
        Wait(now, waitMask);
    }
    Tick(SimNowMs());
    WriteState();
}

void SimServer::Tick(double nowMs) {
    m_controller.Advance(m_elapsed.Take(nowMs));
    for (int ch = 0; ch < kSimChannels; ++ch) {
        const bool bMoving = m_controller.Motors().Moving(ch);
        if (bMoving != m_bWasMoving[ch])
            m_bDirty = true;
        m_bWasMoving[ch] = bMoving;
    }
}

void SimServer::TakeDue(double nowMs) {
    std::vector<std::uint8_t> answer;
    while (!m_rx.empty() && m_rxPacer.Ready(nowMs)) {
        const std::uint8_t byte = m_rx.front();
        m_rx.pop_front();
        m_rxPacer.Passed(nowMs);
        m_log.Write(Seconds(nowMs), false, byte);
        answer.clear();
        const long errorsBefore = m_controller.Counters().nErrors;
        if (m_controller.Feed(byte, answer))
            m_bDirty = true;
        m_tx.insert(m_tx.end(), answer.begin(), answer.end());
        if (m_controller.Counters().nErrors != errorsBefore && !m_options.bQuiet)
            std::fprintf(stderr, "steprig-sim: %s\n", m_controller.Errors().back().c_str());
        if (m_options.nHangupAfter > 0 &&
            m_controller.Counters().nBytesRx >= m_options.nHangupAfter) {
            HangUp();
            return;
        }
    }
}

// Paced, one byte at a time; unpaced, what is due leaves in one write, so
// that the bytes of one answer (a stray byte and the status) reach the
// client together, as they follow each other closely on a real line. With a
// latency the paced bytes gather in the adapter's buffer first, and the
// buffer leaves whole once its first byte has waited the latency.
void SimServer::SendDue(double nowMs) {
    const bool holding = m_options.nLatencyMs > 0;
    while (!m_tx.empty() && m_txPacer.Ready(nowMs) && (holding || m_pty.IsOpen())) {
        const size_t count = m_txPacer.Paces() ? 1 : std::min(m_tx.size(), kTxBlock);
        m_txPacer.Passed(nowMs);
        if (!holding) {
            WriteOut(m_tx, count, nowMs);
            continue;
        }
        if (m_held.empty())
            m_dHeldSinceMs = nowMs;
        m_held.insert(m_held.end(), m_tx.begin(), m_tx.begin() + static_cast<long>(count));
        m_tx.erase(m_tx.begin(), m_tx.begin() + static_cast<long>(count));
    }
    while (!m_held.empty() && nowMs >= HeldUntilMs() && m_pty.IsOpen())
        WriteOut(m_held, std::min(m_held.size(), kTxBlock), nowMs);
}

// Writes the first `count` bytes of `queue` in one write and takes them off.
void SimServer::WriteOut(std::deque<std::uint8_t>& queue, size_t count, double nowMs) {
    std::uint8_t block[kTxBlock];
    std::copy_n(queue.begin(), count, block);
    ssize_t written = 0;
    do {
        written = write(m_pty.Master(), block, count);
    } while (written < 0 && errno == EINTR);
    const size_t sent = written > 0 ? static_cast<size_t>(written) : 0;
    for (size_t i = 0; i < sent; ++i)
        m_log.Write(Seconds(nowMs), true, block[i]);
    queue.erase(queue.begin(), queue.begin() + static_cast<long>(sent));
    if (sent < count) {
        // The terminal's buffer is full: nobody reads the answers.
        queue.pop_front();
        ++m_line.nTxDropped;
        m_bDirty = true;
    }
}

void SimServer::Wait(double nowMs, const sigset_t& waitMask) {
    double waitMs = -1; // for ever
    auto atMost = [&waitMs](double ms) { waitMs = waitMs < 0 ? ms : std::min(waitMs, ms); };
    if (!m_rx.empty())
        atMost(m_rxPacer.WaitMs(nowMs));
    if (!m_tx.empty() && (m_pty.IsOpen() || m_options.nLatencyMs > 0))
        atMost(m_txPacer.WaitMs(nowMs));
    if (!m_held.empty() && m_pty.IsOpen())
        atMost(std::max(0.0, HeldUntilMs() - nowMs));
    for (int ch = 0; ch < kSimChannels; ++ch) {
        if (m_controller.Motors().Moving(ch))
            atMost(std::min(m_controller.Motors().RemainingMs(ch), kSimMaxWaitMs));
    }
    fd_set readable;
    FD_ZERO(&readable);
    int top = -1;
    if (m_pty.IsOpen()) {
        FD_SET(m_pty.Master(), &readable);
        top = m_pty.Master();
    }
    if (m_pty.CloseWatch() >= 0) {
        FD_SET(m_pty.CloseWatch(), &readable);
        top = std::max(top, m_pty.CloseWatch());
    }
    timespec timeout{};
    if (waitMs >= 0) {
        const double us = std::ceil(waitMs * 1000.0);
        timeout.tv_sec = static_cast<time_t>(us / 1e6);
        timeout.tv_nsec = static_cast<long>(std::fmod(us, 1e6) * 1000.0);
    }
    const int ready =
        pselect(top + 1, &readable, nullptr, nullptr, waitMs >= 0 ? &timeout : nullptr, &waitMask);
    if (ready <= 0)
        return;
    if (m_pty.CloseWatch() >= 0 && FD_ISSET(m_pty.CloseWatch(), &readable))
        m_pty.OnClientClosed();
    if (m_pty.IsOpen() && FD_ISSET(m_pty.Master(), &readable))
        ReadAvailable();
}

void SimServer::ReadAvailable() {
    std::uint8_t buffer[256];
    const ssize_t n = read(m_pty.Master(), buffer, sizeof buffer);
    if (n > 0)
        m_rx.insert(m_rx.end(), buffer, buffer + n);
    else if (n < 0 && errno == EIO)
        usleep(10000); // no slave open for a moment; do not spin
}

void SimServer::HangUp() {
    m_pty.Close();
    m_rx.clear();
    m_tx.clear();
    m_held.clear();
    m_line.bHungUp = true;
    m_bDirty = true;
}

void SimServer::WriteState() {
    m_bDirty = false;
    if (m_options.strState.empty())
        return;
    if (!WriteFileAtomically(m_options.strState, StateText()) && !m_bStateWarned) {
        std::fprintf(stderr, "steprig-sim: cannot write %s\n", m_options.strState.c_str());
        m_bStateWarned = true;
    }
}

} // namespace steprig
