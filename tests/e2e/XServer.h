// A virtual X server (Xvfb) for one test, and the xdotool calls that drive
// windows on it. There is no window manager: windows have no frames, and
// focus goes where xdotool puts it.
//
// Two rules keep tests that run side by side from disturbing each other:
// - The server runs with -noreset. Otherwise it resets whenever its last
//   client disconnects (each xdotool call is one), and a client that connects
//   during the reset, such as the program starting, is turned away with
//   "could not connect to display".
// - A display number is reserved with a lock held from before the server
//   starts until it has been reaped. An exiting server removes its socket
//   file by name after it stopped listening, which would remove the socket
//   of a successor that took the number in between.
#pragma once

#include "SupportNames.h"

#include <memory>
#include <string>
#include <vector>

namespace steprig::e2e {

class XServer {
public:
    XServer() = default;
    // Stops Xvfb with SIGTERM, so that it removes its lock and socket, and
    // then gives up the display number.
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts Xvfb on the first display number from kFirstDisplay on that no
    // other test holds and no other server uses, and waits until it accepts
    // clients.
    bool Start(const std::string& folder);
    // ":N"; empty before Start succeeded.
    const std::string& Display() const { return m_display; }

private:
    bool StartOn(int number, const std::string& folder);

    ChildProcess m_process;
    std::string m_display;
    int m_nReservation = -1; // the lock file held for the display number
};

using WindowId = unsigned long;

struct PixelSize {
    int width = 0;
    int height = 0;
};

struct PixelPoint {
    int x = 0;
    int y = 0;
};

class Desktop {
public:
    explicit Desktop(const std::string& display) : m_display(display) {}
    const std::string& Display() const { return m_display; }

    // The visible windows of process `pid` whose title is exactly `title`.
    std::vector<WindowId> Windows(int pid, const std::string& title);
    // Waits until process `pid` shows exactly `count` such windows; returns
    // them (fewer or more on timeout).
    std::vector<WindowId> WaitWindows(int pid, const std::string& title, size_t count,
                                      int timeoutMs);

    bool Focus(WindowId w);
    // A left click at pixel (x, y) of the window.
    bool Click(WindowId w, int x, int y);
    // Focuses the window and presses a key (xdotool names: "Return",
    // "Escape", "ctrl+a").
    bool Key(WindowId w, const std::string& key);
    // Focuses the window and types the text.
    bool Type(WindowId w, const std::string& text);
    PixelSize Size(WindowId w);
    // Where the window lies on the screen; -1, -1 when it cannot be told.
    PixelPoint Position(WindowId w);
    // The window's title as the program set it; xdotool's search by name
    // ignores case, this does not.
    std::string Title(WindowId w);

private:
    ToolResult Xdotool(const std::vector<std::string>& args);

    std::string m_display;
};

// Starts `x` in `folder`, a test's scratch folder, and returns a desktop on
// it; null, with `error` set, when there is no folder or Xvfb did not start.
std::unique_ptr<Desktop> StartDesktop(XServer& x, const std::string& folder, std::string& error);

} // namespace steprig::e2e
