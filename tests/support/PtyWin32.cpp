// The Windows form of the test line, for test programs that run under wine.
// A Windows program cannot make a pseudo-terminal, but wine starts Linux
// programs too: socat makes one, puts its slave at the wine prefix's
// dosdevices/com<N> (so \\.\COM<N> opens it) and relays its master to a TCP
// connection to this process. Closing the connection ends socat, which
// closes the master: the port under test sees a hang-up.
#include "Pty.h"

#include "WineHost.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <stdexcept>

namespace steprig::test {

namespace {

constexpr unsigned kStartMs = 10000;

void StartWinsock() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started)
        throw std::runtime_error("Winsock does not start");
}

bool Readable(SOCKET s, int waitMs) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv{waitMs / 1000, (waitMs % 1000) * 1000};
    return select(0, &set, nullptr, nullptr, &tv) > 0;
}

} // namespace

struct Pty::Line {
    SOCKET socket = INVALID_SOCKET;
    ComClaim com;
    std::string linkPath = com.LinkPath();
};

Pty::Pty() : m_line(std::make_unique<Line>()) {
    StartWinsock();
    m_portIndex = m_line->com.PortIndex();

    const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof addr;
    // A small receive buffer, so that a test that stops reading soon stops
    // the line, as a device that does not read would.
    const int buffer = 4096;
    setsockopt(listener, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer),
               sizeof buffer);
    if (listener == INVALID_SOCKET ||
        bind(listener, reinterpret_cast<sockaddr*>(&addr), size) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
        throw std::runtime_error("cannot listen for the test line");

    StartLinuxProgram("/usr/bin/socat -t0 \"pty,rawer,link=" + m_line->linkPath +
                      "\" \"tcp:127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) +
                      ",sndbuf=4096\"");
    if (Readable(listener, static_cast<int>(kStartMs)))
        m_line->socket = accept(listener, nullptr, nullptr);
    closesocket(listener);
    if (m_line->socket == INVALID_SOCKET || !AwaitUnixPath(m_line->linkPath, true, kStartMs))
        throw std::runtime_error("socat did not make the test line " + m_line->linkPath);
}

Pty::~Pty() {
    HangUp();
}

bool Pty::IsOpen() const {
    return m_line->socket != INVALID_SOCKET;
}

void Pty::Write(const std::vector<unsigned char>& bytes) {
    size_t done = 0;
    while (done < bytes.size() && IsOpen()) {
        const int n = send(m_line->socket, reinterpret_cast<const char*>(bytes.data() + done),
                           static_cast<int>(bytes.size() - done), 0);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

int Pty::ReadSome(unsigned char* buffer, int size, int waitMs) {
    if (!IsOpen())
        return -1;
    if (!Readable(m_line->socket, waitMs))
        return 0;
    const int n = recv(m_line->socket, reinterpret_cast<char*>(buffer), size, 0);
    if (n <= 0) {
        HangUp();
        return -1;
    }
    return n;
}

void Pty::HangUp() {
    if (!IsOpen())
        return;
    shutdown(m_line->socket, SD_BOTH);
    closesocket(m_line->socket);
    m_line->socket = INVALID_SOCKET;
    // socat removes its link as it ends: then the line is down.
    AwaitUnixPath(m_line->linkPath, false, kStartMs);
}

bool Pty::ReadLineSettings(LineSettings* s) const {
    // wine lets this second handle open the held port and reads the
    // settings back from the pseudo-terminal itself.
    const std::wstring name = L"\\\\.\\COM" + std::to_wstring(m_line->com.Number());
    const HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    const bool ok = GetCommState(h, &dcb) != 0;
    CloseHandle(h);
    if (!ok)
        return false;
    s->baud = static_cast<int>(dcb.BaudRate);
    s->dataBits = dcb.ByteSize;
    s->stopBits = dcb.StopBits == TWOSTOPBITS ? 2 : 1;
    s->parity = dcb.Parity != NOPARITY;
    s->hardwareFlow = dcb.fOutxCtsFlow || dcb.fOutxDsrFlow ||
                      dcb.fRtsControl == RTS_CONTROL_HANDSHAKE ||
                      dcb.fDtrControl == DTR_CONTROL_HANDSHAKE;
    s->softwareFlow = dcb.fOutX || dcb.fInX;
    s->raw = dcb.fBinary && !dcb.fNull;
    return true;
}

std::vector<int> UnopenablePortIndexes() {
    return {kUnmappedComNumber - 1};
}

bool HeldPortOpensTwice() {
    // Only wine's ntdll has this export.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

} // namespace steprig::test
