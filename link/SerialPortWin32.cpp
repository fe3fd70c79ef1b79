// The Win32 half of CSerialPort: the COM device opened exclusively, its line
// settings (DCB), the driver's queue sizes and timeouts, and overlapped
// transfers. The driver holds the timeouts of PortTimeouts and bounds every
// transfer itself; the port also waits for each transfer in slices of at most
// kClockSliceMs on the injectable clock, tells it SliceEnded() in between and
// cancels the transfer once the clock says its time is up. So, as on POSIX,
// a fake clock drives the timeouts. While the
// port is open, the system timer runs at 1 ms, so that the waits and sleeps
// of a move end on time instead of up to a 15.6 ms tick late.
#include "link/SerialPort.h"

#include "link/Deadline.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
// windows.h first: the multimedia timer header needs its types.
#include <windows.h>

#include <timeapi.h>

namespace steprig {

namespace {

constexpr int kScratchSize = 1024;
constexpr DWORD kInQueueBytes = 8192;
constexpr DWORD kOutQueueBytes = 1024;

// Kernel handles carry 32 significant bits on 64-bit Windows, so they pass
// through the port's int; INVALID_HANDLE_VALUE becomes -1, the closed mark.
HANDLE ToHandle(int h) {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(h));
}

int ToInt(HANDLE h) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(h));
}

// Errors after which the line is gone: wine reports a far end that hung up
// as ERROR_NOT_READY (and a read of it as a broken pipe); Windows reports an
// unplugged USB adapter with the others.
bool IsHangUp(DWORD error) {
    switch (error) {
    case ERROR_NOT_READY:
    case ERROR_BROKEN_PIPE:
    case ERROR_DEVICE_REMOVED:
    case ERROR_BAD_COMMAND:
    case ERROR_ACCESS_DENIED:
    case ERROR_GEN_FAILURE:
        return true;
    default:
        return false;
    }
}

// The driver's own timeout ran out: Windows completes such a transfer with
// success and a short count, wine with a timeout status.
bool IsDriverTimeout(DWORD error) {
    return error == ERROR_TIMEOUT || error == WAIT_TIMEOUT || error == ERROR_SEM_TIMEOUT;
}

// Raw bytes at baudRate, byteSize data bits, no parity, two stop bits, no
// flow control of any kind, DTR and RTS low. Every field is set, since the
// driver keeps what the last program left in those not named: a left-over
// fNull would drop every 0x00 (the controller's "finished"), fAbortOnError
// would fail every transfer after one framing error, fErrorChar would replace
// bytes, and the XON/XOFF and DSR fields would stop or drop traffic. Like
// every line-setting result, failure is ignored.
void SetLine(HANDLE h, int baudRate, int byteSize) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(h, &dcb))
        return;
    dcb.BaudRate = static_cast<DWORD>(baudRate);
    dcb.ByteSize = static_cast<BYTE>(byteSize);
    dcb.Parity = NOPARITY;
    dcb.StopBits = TWOSTOPBITS;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fAbortOnError = FALSE;
    // Unused without software flow control, but a driver refuses limits
    // beyond its queue or equal XON and XOFF characters.
    dcb.XonLim = static_cast<WORD>(kInQueueBytes / 4);
    dcb.XoffLim = static_cast<WORD>(kInQueueBytes / 4);
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.ErrorChar = 0;
    dcb.EofChar = 0;
    dcb.EvtChar = 0;
    (void)SetCommState(h, &dcb);
}

bool ApplyTimeouts(HANDLE h, const PortTimeouts& t) {
    COMMTIMEOUTS c{};
    c.ReadIntervalTimeout = static_cast<DWORD>(t.readInterval);
    c.ReadTotalTimeoutMultiplier = static_cast<DWORD>(t.readMultiplier);
    c.ReadTotalTimeoutConstant = static_cast<DWORD>(t.readConstant);
    c.WriteTotalTimeoutMultiplier = static_cast<DWORD>(t.writeMultiplier);
    c.WriteTotalTimeoutConstant = static_cast<DWORD>(t.writeConstant);
    return SetCommTimeouts(h, &c) != 0;
}

// The input-queue count; also clears a pending line error, which would
// otherwise abort every transfer of a driver set to abort on errors.
// False (with the fault) when the line is gone. A driver that cannot tell
// reports 0, and the read that follows finds out.
bool InputQueue(HANDLE h, DWORD* queued, PortFault* fault) {
    DWORD errors = 0;
    COMSTAT status{};
    *queued = 0;
    if (ClearCommError(h, &errors, &status)) {
        *queued = status.cbInQue;
        return true;
    }
    const DWORD error = GetLastError();
    if (!IsHangUp(error))
        return true;
    *fault = PortFault::HangUp;
    return false;
}

enum class Outcome { Done, Expired, Failed };

struct Transfer {
    DWORD moved = 0;
    Outcome outcome = Outcome::Done;
    DWORD error = 0;
};

int SliceMs(const CDeadline& total, const std::optional<CDeadline>& gap) {
    return gap ? std::min(total.SliceMs(), gap->SliceMs()) : total.SliceMs();
}

// The event that signals the end of a transfer: one per thread, made once,
// since the protocol moves every byte in a transfer of its own.
class CTransferEvent {
public:
    CTransferEvent() : m_event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~CTransferEvent() {
        if (m_event)
            CloseHandle(m_event);
    }
    CTransferEvent(const CTransferEvent&) = delete;
    CTransferEvent& operator=(const CTransferEvent&) = delete;
    HANDLE Get() const { return m_event; }

private:
    HANDLE m_event;
};

HANDLE TransferEvent() {
    thread_local CTransferEvent event;
    return event.Get();
}

// One overlapped ReadFile or WriteFile, waited for in slices on the clock
// and cancelled when a deadline expires. What moved before a cancel counts.
Transfer Run(HANDLE h, bool reading, char* buffer, DWORD count, IClock& clock,
             const CDeadline& total, const std::optional<CDeadline>& gap = std::nullopt) {
    Transfer t;
    OVERLAPPED io{};
    // ReadFile and WriteFile reset the event themselves as they start.
    io.hEvent = TransferEvent();
    if (!io.hEvent)
        return {0, Outcome::Failed, GetLastError()};
    const BOOL started = reading ? ReadFile(h, buffer, count, nullptr, &io)
                                 : WriteFile(h, buffer, count, nullptr, &io);
    const DWORD startError = started ? 0 : GetLastError();
    bool cancelled = false;
    if (!started && startError != ERROR_IO_PENDING) {
        t = {0, Outcome::Failed, startError};
    } else {
        while (!started) {
            if (AnyExpired(total, gap)) {
                (void)CancelIoEx(h, &io);
                cancelled = true;
                break;
            }
            if (WaitForSingleObject(io.hEvent, static_cast<DWORD>(SliceMs(total, gap))) ==
                WAIT_OBJECT_0)
                break;
            clock.SliceEnded();
        }
        if (!GetOverlappedResult(h, &io, &t.moved, TRUE)) {
            const DWORD error = GetLastError();
            if (cancelled && error == ERROR_OPERATION_ABORTED)
                t.outcome = Outcome::Expired;
            else if (!IsDriverTimeout(error))
                t = {t.moved, Outcome::Failed, error};
        }
    }
    return t;
}

// A transfer that failed: gone, or broken. A driver set to abort on line
// errors ends transfers with ERROR_OPERATION_ABORTED until the error is
// cleared; clear it so that the next transfer can run.
// The line the link adds to its message when COM<n+1> does not open.
std::string OpenFailureLine(DWORD error, int portIndex) {
    const std::string entry = "COM" + std::to_string(portIndex + 1) + ": ";
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return entry + "no such device.";
    // Windows refuses a port that another program holds with this error.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return entry + "held by another program.";
    default:
        return {};
    }
}

PortFault FailureOf(HANDLE h, DWORD error) {
    if (IsHangUp(error))
        return PortFault::HangUp;
    if (error == ERROR_OPERATION_ABORTED) {
        DWORD errors = 0;
        COMSTAT status{};
        (void)ClearCommError(h, &errors, &status);
    }
    return PortFault::IoError;
}

} // namespace

int CSerialPort::Open(int portIndex, int baudRate, int byteSize) {
    Close();
    m_fault = PortFault::None;
    m_openFailure.clear();
    // The \\.\ form opens COM10 and above too.
    const std::wstring name = L"\\\\.\\COM" + std::to_wstring(portIndex + 1);
    const HANDLE h =
        CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        m_openFailure = OpenFailureLine(GetLastError(), portIndex);
        return 1;
    }
    m_hPort = ToInt(h);
    // Paired in Close, which every way out passes (disconnect, give-up,
    // destruction).
    (void)timeBeginPeriod(1);
    // The queue sizes first: the line settings' flow limits refer to them.
    (void)SetupComm(h, kInQueueBytes, kOutQueueBytes);
    SetLine(h, baudRate, byteSize);
    m_timeouts = PortTimeouts{};
    (void)ApplyTimeouts(h, m_timeouts);
    // The controller needs the line quiet for a while; nothing is sent.
    for (int i = 0; i < 3; ++i)
        Delay(100);
    (void)PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
    Delay(300);
    DrainInput();
    m_bOpen = 1;
    return 0;
}

void CSerialPort::Close() {
    if (m_hPort >= 0) {
        CloseHandle(ToHandle(m_hPort));
        (void)timeEndPeriod(1);
    }
    m_hPort = -1;
    m_bOpen = 0;
}

// Throws away what arrived during the waits, as much as was waiting when
// asked, so a chattering line cannot keep Open busy.
void CSerialPort::DrainInput() {
    char scratch[kScratchSize];
    int left = BytesWaiting();
    while (left > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min(left, kScratchSize));
        // Queued bytes come at once, though the read may still end
        // asynchronously; the driver's timeouts bound it.
        const Transfer t = Run(ToHandle(m_hPort), true, scratch, chunk, Clock(), {Clock(), -1});
        if (t.moved == 0)
            break;
        left -= static_cast<int>(t.moved);
    }
}

// The driver's queue goes first; what it had already handed over is read
// away.
void CSerialPort::PurgeInput() {
    if (!m_bOpen)
        return;
    (void)PurgeComm(ToHandle(m_hPort), PURGE_RXCLEAR);
    DrainInput();
}

int CSerialPort::SetReadTimeouts(int constant, int multiplier, int interval) {
    if (!m_bOpen)
        return 0;
    m_timeouts.readConstant = constant;
    m_timeouts.readMultiplier = multiplier;
    m_timeouts.readInterval = interval;
    return ApplyTimeouts(ToHandle(m_hPort), m_timeouts) ? 1 : 0;
}

int CSerialPort::BytesWaiting() {
    if (m_hPort < 0)
        return 0;
    DWORD queued = 0;
    PortFault fault = PortFault::None;
    (void)InputQueue(ToHandle(m_hPort), &queued, &fault);
    return static_cast<int>(queued);
}

// Waits for `count` bytes, for the total timeout, or for the interval timeout
// after the last byte, whichever comes first. Without any timeout it takes
// only what is already waiting. What is queued is taken at once; otherwise
// one byte is awaited, so the interval is measured from each arrival.
int CSerialPort::ReadBlock(char* buffer, int count, double totalMs, double intervalMs) {
    const HANDLE h = ToHandle(m_hPort);
    IClock& clock = Clock();
    const CDeadline total(clock, totalMs);
    const bool noWait = total.Unbounded() && intervalMs <= 0;
    std::optional<CDeadline> gap;
    int got = 0;
    while (got < count) {
        // A wait for one byte more needs no look at the queue: the read
        // takes it at once when it is there, and reports a dead line itself.
        // A wait shorter than Windows' whole milliseconds watches the queue.
        const bool shortWait = !noWait && LeftMs(total, gap) < 1.0;
        DWORD queued = 0;
        if ((noWait || shortWait || count - got > 1) && !InputQueue(h, &queued, &m_fault))
            break;
        if (queued == 0 && (noWait || AnyExpired(total, gap))) {
            m_fault = PortFault::Timeout;
            break;
        }
        if (queued == 0 && shortWait) {
            (void)SwitchToThread();
            clock.SliceEnded();
            continue;
        }
        const DWORD want =
            queued > 0 ? std::min<DWORD>(queued, static_cast<DWORD>(count - got)) : 1;
        const Transfer t = Run(h, true, buffer + got, want, clock, total, gap);
        got += static_cast<int>(t.moved);
        if (t.moved > 0 && intervalMs > 0)
            gap.emplace(clock, intervalMs);
        if (t.outcome == Outcome::Failed) {
            m_fault = FailureOf(h, t.error);
            break;
        }
        // An expired or short transfer goes round again: the clock decides
        // whether the read's time is up, not the driver's own count.
    }
    return got;
}

// Writes within the write timeout, in as many transfers as the driver needs;
// a broken line ends the transfer at once.
void CSerialPort::WriteBlock(const char* buffer, int count) {
    const HANDLE h = ToHandle(m_hPort);
    IClock& clock = Clock();
    const CDeadline total(clock, m_timeouts.WriteTotalMs(count));
    // WriteFile takes a non-const buffer pointer only in its declaration.
    char* data = const_cast<char*>(buffer);
    int done = 0;
    while (done < count) {
        if (total.Expired()) {
            m_fault = PortFault::Timeout;
            return;
        }
        const Transfer t =
            Run(h, false, data + done, static_cast<DWORD>(count - done), clock, total);
        done += static_cast<int>(t.moved);
        if (t.outcome == Outcome::Failed) {
            m_fault = FailureOf(h, t.error);
            return;
        }
    }
}

} // namespace steprig
