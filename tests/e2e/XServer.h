// A virtual X server (Xvfb) for one test, on a display number it picks
// itself, and the xdotool calls that drive windows on it. There is no window
// manager: windows have no frames, and focus goes where xdotool puts it.
#pragma once

#include "ChildProcess.h"

#include <string>
#include <vector>

namespace steprig::e2e {

class CXServer {
public:
    CXServer() = default;
    // Stops Xvfb with SIGTERM, so that it removes its lock and socket.
    ~CXServer();
    CXServer(const CXServer&) = delete;
    CXServer& operator=(const CXServer&) = delete;

    // Starts Xvfb and waits until it names its display.
    bool Start(const std::string& folder);
    // ":N"; empty before Start succeeded.
    const std::string& Display() const { return m_display; }

private:
    CChildProcess m_process;
    std::string m_display;
};

using WindowId = unsigned long;

struct SSize {
    int width = 0;
    int height = 0;
};

class CDesktop {
public:
    explicit CDesktop(const std::string& display) : m_display(display) {}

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
    SSize Size(WindowId w);

private:
    SToolResult Xdotool(const std::vector<std::string>& args);

    std::string m_display;
};

} // namespace steprig::e2e
