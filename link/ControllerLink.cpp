#include "link/ControllerLink.h"

#include "link/Wire.h"
#include "model/SaturatingInt.h"

#include <string>

namespace steprig {

namespace {

constexpr int kBaudRate = 57600;
constexpr int kByteSize = 8;

// The status poll gives up after this many unanswered queries in a row
// (about 9 s with the port's timeouts) ...
constexpr int kSilentQueries = 3;
// ... or when the controller still reports motion this long after the
// chunk's own motor time has run out.
constexpr double kBusyGraceMs = 10000;

// The bytes of one answer follow each other within a byte time (0.19 ms at
// 57600 baud 8N2), or come in one transfer from an adapter; a gap of three
// byte times ends the answer. Every chunk ends with one such gap, so it is
// kept short.
constexpr double kAnswerGapMs = 0.6;
// More bytes than a query's echo, a stray byte and the answer make.
constexpr int kAnswerBytes = 64;

const char kCantConnect[] = "Can't connect to device.\nCheck power, cable and port selection";
const char kNoAnswerAfter[] = "The move was stopped; the positions shown may be off.";

} // namespace

CControllerLink::CControllerLink(CActuatorTable& table, CSerialPort& port, IOperator& op,
                                 IClock& clock)
    : m_table(table), m_port(port), m_op(op), m_clock(clock) {
    m_port.SetClock(&m_clock);
}

CControllerLink::~CControllerLink() {
    m_port.SetClock(nullptr);
}

bool CControllerLink::OpenController(int portIndex) {
    if (m_bConnected)
        return true;
    m_portIndex = portIndex;
    m_port.Open(portIndex, kBaudRate, kByteSize);
    if (!m_port.m_bOpen) {
        // One message: the usual advice, then what the system said.
        const std::string& why = m_port.OpenFailure();
        m_op.ShowMessage(why.empty() ? std::string(kCantConnect) : kCantConnect + ("\n" + why));
        return false;
    }
    // Only the port is checked: a controller that is switched off still
    // counts as connected.
    Send({wire::kChannelA, 0}, wire::kConnect);
    Send({wire::kChannelB, wire::kChannelBBit}, wire::kConnect);
    m_bConnected = true;
    return true;
}

int CControllerLink::CloseController() {
    if (!m_bConnected)
        return 0;
    Send({wire::kChannelA, 0}, wire::kDisconnect);
    Send({wire::kChannelB, wire::kChannelBBit}, wire::kDisconnect);
    m_bConnected = false;
    m_port.Close();
    return 0;
}

int CControllerLink::SendMove(int axis, int delta, int speed) {
    if (!m_bConnected)
        return 0;
    m_op.BeginWait();
    const bool valid = IsActuatorIndex(axis);
    bool done = true;
    if (valid) {
        const CSleepHold awake(m_sleep);
        done = Transmit(axis, delta, SpeedCode(speed));
    }
    m_op.EndWait();
    if (done)
        return 1;
    Drop();
    m_op.ConnectionLost();
    m_op.ShowMessage("The controller on COM" + std::to_string(m_portIndex + 1) +
                     " does not answer.\n" + kNoAnswerAfter);
    return 0;
}

// Advances the counter first, then sends select, direction, speed and the
// chunks. When the line dies, a stop is asked for or a jog's hold is
// released, the counter keeps only the chunks whose step command went out.
bool CControllerLink::Transmit(int axis, int delta, int k) {
    const Channel ch =
        axis < 2 ? Channel{wire::kChannelA, 0} : Channel{wire::kChannelB, wire::kChannelBBit};
    // Wide, so that limits at the ends of the int range plus a backlash
    // overshoot saturate the counter instead of overflowing it.
    const long long start = m_table.m_nPos[axis];
    m_table.m_nPos[axis] = SaturateToInt(start + delta);

    const unsigned char select = axis % 2 == 0 ? wire::kSelectFirst : wire::kSelectSecond;
    const unsigned char direction = delta < 0 ? wire::kDirectionDown : wire::kDirectionUp;
    // Unsigned, so that the most negative delta has a magnitude too.
    const unsigned magnitude =
        delta < 0 ? 0u - static_cast<unsigned>(delta) : static_cast<unsigned>(delta);
    const unsigned full = magnitude / kChunkSteps;
    const int rest = static_cast<int>(magnitude % kChunkSteps);

    long long sent = 0; // signed like delta
    const int sign = delta < 0 ? -1 : 1;
    // Nothing of the move goes out before its first chunk is recorded.
    bool ok = true;
    bool stopped = false;
    const auto record = [&](int steps) {
        if (!m_recorder || m_recorder->ChunkInFlight(axis, SaturateToInt(start + sent),
                                                     SaturateToInt(start + sent + sign * steps)))
            return true;
        // As a stop: no further part or actuator either.
        m_bStop = true;
        m_recordFailed = true;
        return false;
    };
    const int first = full > 0 ? kChunkSteps : rest;
    if (first > 0 && !StopRequested() && !record(first))
        stopped = true;
    else
        ok = Send(ch, select) && Send(ch, direction) && Send(ch, wire::kSpeed, k);
    for (unsigned i = 0; ok && !stopped && i <= full; ++i) {
        const bool last = i == full;
        const int steps = last ? rest : kChunkSteps;
        if (steps == 0)
            break;
        if (Halted()) {
            stopped = true;
            break;
        }
        // The record of the chunk is made before its step command leaves.
        if (i > 0 && !record(steps)) {
            stopped = true;
            break;
        }
        if (!Send(ch, wire::kStep, steps)) {
            ok = false;
            break;
        }
        sent += sign * steps;
        const int waitMs = last ? wire::RemainderWaitMs(steps, k) : wire::FullChunkWaitMs(k);
        ok = AwaitChunk(ch, steps, waitMs, k);
        if (!ok)
            break;
        // A chunk followed by another needs no record of its own: the next
        // chunk's record carries the same position.
        const bool final = last || (i + 1 == full && rest == 0);
        const bool kept =
            !final || !m_recorder || m_recorder->ChunkDone(axis, SaturateToInt(start + sent));
        m_op.ShowProgress(axis, SaturateToInt(start + sent));
        if (!kept) {
            m_bStop = true;
            m_recordFailed = true;
            stopped = true;
            break;
        }
    }
    if (!ok || stopped) {
        m_table.m_nPos[axis] = SaturateToInt(start + sent);
        // After a give-up the record keeps the chunk in flight: where the
        // motor stands within it is not known.
        if (ok && m_recorder)
            m_recorder->CountersKept(m_table.m_nPos);
    }
    return ok;
}

// A command goes out as one write: on Windows every write is a transfer of
// its own, which costs far more than the bytes' line time.
bool CControllerLink::Send(const Channel& ch, unsigned char command) {
    const unsigned char bytes[] = {ch.address, static_cast<unsigned char>(command | ch.bit)};
    return SendBytes(bytes, 2);
}

bool CControllerLink::Send(const Channel& ch, unsigned char command, int argument) {
    const unsigned char bytes[] = {ch.address, static_cast<unsigned char>(command | ch.bit),
                                   static_cast<unsigned char>(argument | ch.bit)};
    return SendBytes(bytes, 3);
}

bool CControllerLink::SendBytes(const unsigned char* bytes, int count) {
    m_port.Write(reinterpret_cast<const char*>(bytes), count);
    return !LineBroken();
}

// The motor time is counted from the step command, before the fixed wait.
bool CControllerLink::AwaitChunk(const Channel& ch, int steps, int waitMs, int k) {
    const double busyUntil = m_clock.NowMs() + static_cast<double>(steps) * k + kBusyGraceMs;
    m_clock.SleepMs(waitMs);
    return PollStatus(ch, busyUntil);
}

// Queries until the controller answers 0. Gives up on a dead line, on
// kSilentQueries unanswered queries in a row, or past `busyUntilMs`. What
// waits in the input before a query (a late answer, a stray byte of noise or
// echo) is thrown away, so that no answer is taken for a later query and no
// chunk goes out on an old 0.
bool CControllerLink::PollStatus(const Channel& ch, double busyUntilMs) {
    int silent = 0;
    for (;;) {
        m_port.PurgeInput();
        if (!Send(ch, wire::kStatus))
            return false;
        const int answer = ReadAnswer();
        if (LineBroken())
            return false;
        if (m_port.LastFault() == PortFault::Timeout) {
            if (++silent >= kSilentQueries)
                return false;
        } else {
            silent = 0;
            if (answer == wire::kStatusIdle)
                return true;
        }
        if (m_clock.NowMs() > busyUntilMs)
            return false;
        // A fake clock's time moves here even when every answer comes at once.
        m_clock.SliceEnded();
    }
}

// The answer is the last byte of what arrives right after the query: noise
// or an echo of the query comes in front of it and is dropped. What came
// with the first byte is taken at once; unless that ends in a plain busy
// answer, a short gap shows whether more follows, so a 0 is never taken
// from noise in front of a busy answer. A stray 1 in front of a 0 reads as
// busy and costs one more query, never a chunk sent too early.
int CControllerLink::ReadAnswer() {
    int answer = m_port.ReadByte();
    if (m_port.LastFault() != PortFault::None)
        return answer;
    char following[kAnswerBytes];
    int n = m_port.ReadFollowing(following, kAnswerBytes, 0);
    if (n > 0)
        answer = static_cast<unsigned char>(following[n - 1]);
    if (answer == wire::kStatusBusy || LineBroken())
        return answer;
    n = m_port.ReadFollowing(following, kAnswerBytes, kAnswerGapMs);
    if (n > 0)
        answer = static_cast<unsigned char>(following[n - 1]);
    return answer;
}

bool CControllerLink::LineBroken() const {
    const PortFault f = m_port.LastFault();
    return f == PortFault::IoError || f == PortFault::HangUp;
}

// Leaves the connection without another byte: the line is gone or the
// controller is not listening.
void CControllerLink::Drop() {
    m_port.Close();
    m_bConnected = false;
}

} // namespace steprig
