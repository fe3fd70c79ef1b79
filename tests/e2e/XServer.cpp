#include "XServer.h"

#include "ScratchFolder.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace steprig::e2e {

namespace {

// Xvfb is up within a second on an idle machine; a busy one takes longer.
constexpr int kXStartTimeoutMs = 15000;
constexpr int kXStopTimeoutMs = 3000;
// One xdotool call; --sync waits for the X server's confirmation.
constexpr int kToolTimeoutMs = 5000;
constexpr int kPollMs = 50;
// Numbers below stay free for the desktop and the user's own servers.
constexpr int kFirstDisplay = 20;
constexpr int kDisplays = 80;

// An exclusive lock on the reservation file of display `number`, or -1 when
// another test holds it. The kernel drops the lock when its holder dies, so
// a crashed test leaves nothing stale behind.
int Reserve(int number) {
    const std::string path = "/tmp/steprig-e2e-display-" + std::to_string(number) + ".lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads the display number Xvfb writes to `fd` once it accepts clients.
std::string ReadDisplayNumber(int fd, int timeoutMs) {
    std::string text;
    const double end = NowMs() + timeoutMs;
    while (text.find('\n') == std::string::npos) {
        const int left = static_cast<int>(end - NowMs());
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0)
            return {};
        char buffer[32];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return {};
        text.append(buffer, static_cast<size_t>(n));
    }
    return text.substr(0, text.find('\n'));
}

} // namespace

XServer::~XServer() {
    m_process.Stop(SIGTERM, kXStopTimeoutMs);
    if (m_nReservation >= 0)
        close(m_nReservation);
}

bool XServer::Start(const std::string& folder) {
    if (!m_display.empty())
        return false;
    for (int number = kFirstDisplay; number < kFirstDisplay + kDisplays; ++number) {
        m_nReservation = Reserve(number);
        if (m_nReservation < 0)
            continue;
        if (StartOn(number, folder))
            return true;
        // A server of somebody else's may hold the number: try the next one.
        m_process.Stop(SIGKILL, kXStopTimeoutMs);
        close(m_nReservation);
        m_nReservation = -1;
    }
    return false;
}

// With an explicit display, -displayfd only tells when the server is ready.
bool XServer::StartOn(int number, const std::string& folder) {
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    // The write end is inherited by Xvfb alone: it is closed here right after.
    const bool started = m_process.Start({"/usr/bin/Xvfb", ":" + std::to_string(number),
                                          "-displayfd", std::to_string(fds[1]), "-noreset",
                                          "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                                         {}, folder, folder + "/xvfb.log");
    close(fds[1]);
    const std::string ready = started ? ReadDisplayNumber(fds[0], kXStartTimeoutMs) : "";
    close(fds[0]);
    if (ready != std::to_string(number))
        return false;
    m_display = ":" + ready;
    return true;
}

ToolResult Desktop::Xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunTool(argv, {{"DISPLAY", m_display}}, kToolTimeoutMs);
}

std::vector<WindowId> Desktop::Windows(int pid, const std::string& title) {
    const ToolResult r = Xdotool({"search", "--all", "--onlyvisible", "--pid", std::to_string(pid),
                                  "--name", "^" + title + "$"});
    std::vector<WindowId> ids;
    std::istringstream in(r.output);
    WindowId id = 0;
    while (in >> id)
        ids.push_back(id);
    return ids;
}

std::vector<WindowId> Desktop::WaitWindows(int pid, const std::string& title, size_t count,
                                           int timeoutMs) {
    const double end = NowMs() + timeoutMs;
    std::vector<WindowId> ids = Windows(pid, title);
    while (ids.size() != count && NowMs() < end) {
        SleepMs(kPollMs);
        ids = Windows(pid, title);
    }
    return ids;
}

std::string Desktop::Title(WindowId w) {
    std::string title = Xdotool({"getwindowname", std::to_string(w)}).output;
    while (!title.empty() && title.back() == '\n')
        title.pop_back();
    return title;
}

bool Desktop::Focus(WindowId w) {
    return Xdotool({"windowfocus", "--sync", std::to_string(w)}).status == 0;
}

// Raised first: without a window manager a later window may lie on top.
bool Desktop::Click(WindowId w, int x, int y) {
    return Xdotool({"windowraise", std::to_string(w)}).status == 0 && Focus(w) &&
           Xdotool({"mousemove", "--window", std::to_string(w), std::to_string(x),
                    std::to_string(y), "click", "1"})
                   .status == 0;
}

bool Desktop::Key(WindowId w, const std::string& key) {
    return Focus(w) && Xdotool({"key", "--clearmodifiers", key}).status == 0;
}

bool Desktop::Type(WindowId w, const std::string& text) {
    return Focus(w) && Xdotool({"type", "--delay", "20", text}).status == 0;
}

// xdotool prints "  Geometry: 847x460" among other lines.
PixelSize Desktop::Size(WindowId w) {
    const ToolResult r = Xdotool({"getwindowgeometry", std::to_string(w)});
    PixelSize size;
    const size_t at = r.output.find("Geometry: ");
    if (at != std::string::npos)
        std::sscanf(r.output.c_str() + at, "Geometry: %dx%d", &size.width, &size.height);
    return size;
}

PixelPoint Desktop::Position(WindowId w) {
    const ToolResult r = Xdotool({"getwindowgeometry", std::to_string(w)});
    PixelPoint at{-1, -1};
    const size_t found = r.output.find("Position: ");
    if (found != std::string::npos)
        std::sscanf(r.output.c_str() + found, "Position: %d,%d", &at.x, &at.y);
    return at;
}

std::unique_ptr<Desktop> StartDesktop(XServer& x, const std::string& folder, std::string& error) {
    if (folder.empty()) {
        error = "no scratch folder";
        return nullptr;
    }
    if (!x.Start(folder)) {
        error = "Xvfb did not start: " + ReadFile(folder + "/xvfb.log");
        return nullptr;
    }
    return std::make_unique<Desktop>(x.Display());
}

} // namespace steprig::e2e
