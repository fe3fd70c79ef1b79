#include "WineProgram.h"

#include "ProgramFlow.h"
#include "Screenshot.h"
#include "SimLog.h"
#include "res/Resource.h"

#include <csignal>

namespace steprig::e2e {

namespace {

// A cold wine start on a loaded machine takes several seconds.
constexpr int kWindowTimeoutMs = 30000;
// A window that has just been mapped may not take the focus yet.
constexpr int kFocusTimeoutMs = 5000;
// wine hands a copy to the X clipboard a moment after Ctrl+C.
constexpr int kCopyTimeoutMs = 1500;

// wine's trace of a message box: 0024:trace:msgbox:MSGBOX_OnInit L"text".
constexpr char kBoxTrace[] = ":trace:msgbox:MSGBOX_OnInit L\"";

// The text of the last traced box, its escapes (\\, \", \n, \r, \t) undone.
std::string LastBoxText(const std::string& log) {
    const size_t at = log.rfind(kBoxTrace);
    if (at == std::string::npos)
        return {};
    std::string text;
    for (size_t i = at + sizeof kBoxTrace - 1; i < log.size() && log[i] != '"'; ++i) {
        if (log[i] != '\\' || i + 1 >= log.size()) {
            text += log[i];
            continue;
        }
        const char c = log[++i];
        text += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return text;
}

} // namespace

bool WineProgram::Start(std::string& error) {
    return StartShowing(1, error);
}

bool WineProgram::StartWithBox(std::string& error) {
    return StartShowing(2, error);
}

bool WineProgram::StartShowing(size_t count, std::string& error) {
    m_output = m_s.NewOutputPath();
    std::vector<std::string> argv = {"/usr/bin/wine", STEPRIG_WIN_EXE};
    argv.insert(argv.end(), m_args.begin(), m_args.end());
    if (!m_process.Start(argv, m_s.Environment(), m_s.WorkFolder(), m_output)) {
        error = "wine did not start";
        return false;
    }
    // A program that ends without its windows is not waited for.
    const int pid = m_process.Pid();
    const double end = NowMs() + kWindowTimeoutMs;
    std::vector<WindowId> windows = m_s.Desktop().Windows(pid, m_title);
    while (windows.size() != count && NowMs() < end && m_process.Running()) {
        SleepMs(100);
        windows = m_s.Desktop().Windows(pid, m_title);
    }
    if (windows.size() != count) {
        const int status = m_process.Wait(0);
        error = status >= 0 ? "the program ended with status " + std::to_string(status)
                            : "not " + std::to_string(count) + " windows but " +
                                  std::to_string(windows.size()) + " titled " + m_title;
        return false;
    }
    // The main window is the largest: a box is smaller.
    long long largest = -1;
    for (WindowId w : windows) {
        const PixelSize size = m_s.Desktop().Size(w);
        const long long area = static_cast<long long>(size.width) * size.height;
        if (area > largest) {
            largest = area;
            m_main = w;
        }
    }
    if (!m_s.WaitLayout(IDD_STEPRIG_DIALOG, m_layout, kWindowTimeoutMs)) {
        error = "the program wrote no layout of its main window";
        return false;
    }
    return true;
}

void WineProgram::Kill() {
    m_process.Stop(SIGKILL, kWindowTimeoutMs);
}

std::string WineProgram::Output() const {
    return ReadFile(m_output);
}

bool WineProgram::StartConnected(std::string& error) {
    if (!Start(error))
        return false;
    if (!Click(kConnect)) {
        error = "Connect could not be clicked";
        return false;
    }
    if (!WaitForLine(m_s.Sim(), kConnectBytes, kLineTimeoutMs)) {
        error =
            "the simulator did not receive the connect bytes: " + FoldedHex(m_s.Sim().Received());
        return false;
    }
    return true;
}

bool WineProgram::Click(int id) {
    const auto it = m_layout.controls.find(id);
    if (it == m_layout.controls.end() || it->second.w <= 0 || it->second.h <= 0)
        return false;
    const LayoutRect& r = it->second;
    return KeyTo(m_main, "") && m_s.Desktop().Click(m_main, r.x + r.w / 2, r.y + r.h / 2);
}

// Ctrl+A selects nothing in wine's edit controls; Home, Shift+End does. A
// leading "-" is a key of its own: xdotool would take "-150" for an option.
bool WineProgram::TypeInto(int id, const std::string& text) {
    if (!Click(id) || !Key("Home") || !Key("shift+End"))
        return false;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative && !Key("minus"))
        return false;
    const std::string rest = text.substr(negative ? 1 : 0);
    return rest.empty() || m_s.Desktop().Type(m_main, rest);
}

std::string WineProgram::FieldText(int id) {
    if (!Click(id) || !Key("Home") || !Key("shift+End"))
        return {};
    return CopiedText(m_main);
}

std::vector<WindowId> WineProgram::WaitBoxes(size_t count, int timeoutMs) {
    const std::vector<WindowId> windows =
        m_s.Desktop().WaitWindows(m_process.Pid(), m_title, count + 1, timeoutMs);
    std::vector<WindowId> boxes;
    for (WindowId w : windows)
        if (w != m_main)
            boxes.push_back(w);
    return boxes;
}

std::string WineProgram::BoxText(int timeoutMs) {
    if (WaitBoxes(1, timeoutMs).size() != 1)
        return {};
    return LastBoxText(ReadFile(m_output));
}

bool WineProgram::AnswerBox(const std::string& key, int timeoutMs) {
    const std::vector<WindowId> boxes = WaitBoxes(1, timeoutMs);
    return boxes.size() == 1 && KeyTo(boxes[0], key);
}

bool WineProgram::ChooseFile(const std::string& title, const std::string& linuxPath,
                             int timeoutMs) {
    const std::vector<WindowId> dialogs =
        m_s.Desktop().WaitWindows(m_process.Pid(), title, 1, timeoutMs);
    if (dialogs.size() != 1)
        return false;
    const WindowId w = dialogs[0];
    // The file name field has the focus and holds "*.txt".
    return KeyTo(w, "End") && KeyTo(w, "shift+Home") &&
           m_s.Desktop().Type(w, WineSession::WindowsPath(linuxPath)) && KeyTo(w, "Return");
}

std::string WineProgram::Screenshot(const std::string& name) {
    return SaveScreenshot(m_s.Display(), m_main, name);
}

// An empty key only waits for the focus.
bool WineProgram::KeyTo(WindowId w, const std::string& key) {
    const double end = NowMs() + kFocusTimeoutMs;
    while (!m_s.Desktop().Focus(w)) {
        if (NowMs() >= end)
            return false;
        SleepMs(50);
    }
    return key.empty() || m_s.Desktop().Key(w, key);
}

// The clipboard may still hold an earlier copy of the same text: the wait
// for a change is bounded, and the text then read is the answer either way.
std::string WineProgram::CopiedText(WindowId w) {
    const std::string before = m_s.Clipboard();
    if (!KeyTo(w, "ctrl+c"))
        return {};
    const double end = NowMs() + kCopyTimeoutMs;
    std::string text = m_s.Clipboard();
    while (text == before && NowMs() < end) {
        SleepMs(50);
        text = m_s.Clipboard();
    }
    return text;
}

} // namespace steprig::e2e
