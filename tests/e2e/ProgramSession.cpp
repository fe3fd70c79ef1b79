/*
 * Sets up one end-to-end session and drives program instances inside it. ProgramSession::Start
 * brings up a desktop on the session's X server, starts the simulator, writes config.txt and a
 * settings file, then runs a layout tool to record control rectangles and the main window's size.
 * Program starts each instance with the session's Environment(), working folder and a fresh output
 * file. It takes as its main window the one whose size matches the measured layout, and it clicks
 * the centres of the measured rectangles. IniValue reads single values back from the settings
 * text.
 */
#include "ProgramSession.h"

#include "ProgramFlow.h"
#include "SimLog.h"

#include <csignal>
#include <sstream>
#include <sys/stat.h>

namespace steprig::e2e {

namespace {

constexpr char kTitle[] = "Steprig";
constexpr char kSettingsFile[] = "config/Local AppWizard-Generated Applications/Steprig.conf";
// The program shows its window within a second or two on an idle machine.
constexpr int kWindowTimeoutMs = 15000;
constexpr int kToolTimeoutMs = 15000;

// Four actuators without backlash and with homes at 0, so that a move and the
// home return are plain runs of chunks.
constexpr char kConfig[] = "1.pos:\"X stage\";-25;25;\"mm\";50000;0;0\n"
                           "2.pos:\"Y stage\";-25;25;\"mm\";50000;0;0\n"
                           "3.pos:\"Z stage\";0;100;\"mm\";10000;0;0\n"
                           "4.pos:\"Turntable\";-180;180;\"deg\";3600;0;0\n";

// The controls the tests click: all buttons, the two amount fields and the
// four position fields in steps.
const char* const kMeasured[] = {"1",    "1008", "1009", "1010", "1011", "1013", "1036",
                                 "1037", "1038", "1039", "1040", "1041", "1042", "1043",
                                 "1044", "1046", "1047", "1007", "1020", "1027", "1034"};
constexpr int kCopyTimeoutMs = 3000;

} // namespace

// Stops at the first failure and leaves what was already started to the members' own cleanup. The
// measuring comes last because the tool runs with Environment(), which needs the display and the
// runtime folder made here.
bool ProgramSession::Start(const std::vector<std::string>& simOptions, std::string& error) {
    m_desktop = StartDesktop(m_x, m_folder.Root(), error);
    if (!m_desktop)
        return false;
    if (!m_sim.Start(m_folder.Folder("sim"), simOptions)) {
        error = "steprig-sim did not start: " + m_sim.Output();
        return false;
    }
    // Folder() creates the directory, so config.txt can be written into it straight away.
    m_work = m_folder.Folder("work");
    WriteFile(m_work + "/config.txt", kConfig);
    m_settings = m_folder.Path(kSettingsFile);
    // This overwrites any earlier settings with only the port section. AddSettings appends to it
    // later, for instances started after that.
    WriteFile(m_settings, "[Ports]\nCOM1=" + m_sim.Link() + "\n");
    // Qt wants a private runtime folder.
    chmod(m_folder.Folder("runtime").c_str(), 0700);
    if (!MeasureControls()) {
        error = "the control positions could not be measured";
        return false;
    }
    return true;
}

// These variables are passed to every tool and program instance started on this display.
EnvChanges ProgramSession::Environment() const {
    return {{"DISPLAY", m_x.Display()},
            {"QT_QPA_PLATFORM", "xcb"},
            {"XDG_CONFIG_HOME", m_folder.Root() + "/config"},
            {"XDG_RUNTIME_DIR", m_folder.Root() + "/runtime"},
            {"XDG_STATE_HOME", StateFolder()},
            {"XAUTHORITY", ""}};
}

// The program's own layout code, run on the same display and font.
bool ProgramSession::MeasureControls() {
    // The tool gets the control ids as arguments after its own path.
    std::vector<std::string> argv = {E2E_CONTROL_RECT_PATH};
    argv.insert(argv.end(), std::begin(kMeasured), std::end(kMeasured));
    const ToolResult r = RunTool(argv, Environment(), kToolTimeoutMs);
    if (r.status != 0)
        return false;
    std::istringstream in(r.output);
    std::string word;
    // Each word is either "window" followed by width and height, or a control id followed by x, y,
    // w and h. std::stoi throws when an id word is not a number.
    while (in >> word) {
        if (word == "window") {
            in >> m_windowSize.width >> m_windowSize.height;
            continue;
        }
        PixelRect rect;
        in >> rect.x >> rect.y >> rect.w >> rect.h;
        m_controls[std::stoi(word)] = rect;
    }
    // Success needs a positive window width and one rectangle per measured id. An id reported
    // twice overwrites its entry, so the count falls short and the measuring fails.
    return m_windowSize.width > 0 && m_controls.size() == std::size(kMeasured);
}

PixelRect ProgramSession::Control(int id) const {
    const auto it = m_controls.find(id);
    // An unknown id gives a zero-sized rectangle, which Click treats as a failure.
    return it == m_controls.end() ? PixelRect{} : it->second;
}

std::string ProgramSession::NewOutputPath() {
    // The counter is pre-incremented, so the first instance's file is steprig-1.out, then
    // steprig-2.out.
    return m_folder.Path("steprig-" + std::to_string(++m_nInstances) + ".out");
}

bool Program::StartConnected(std::string& error, const std::string& path) {
    if (!Start(path)) {
        error = "the program did not start: " + Output();
        return false;
    }
    // Connect can only be found once Start has set the main window.
    if (!Click(kConnect)) {
        error = "Connect could not be clicked";
        return false;
    }
    if (!WaitForLine(m_s.Sim(), kConnectBytes, kLineTimeoutMs)) {
        error = "the simulator did not receive the connect bytes";
        return false;
    }
    return true;
}

bool Program::StartWithBox() {
    // Passes the same path as the default Start argument, but waits for one extra window.
    return Start(STEPRIG_PATH, 1);
}

void Program::Kill() {
    m_process.Stop(SIGKILL, kExitTimeoutMs);
}

bool Program::Start(const std::string& path, size_t boxes) {
    m_output = m_s.NewOutputPath();
    if (!m_process.Start({path}, m_s.Environment(), m_s.WorkFolder(), m_output))
        return false;
    // Waits for the main window plus every expected box, all with the program's title and this
    // process's pid.
    const std::vector<WindowId> windows =
        m_s.Desktop().WaitWindows(Pid(), kTitle, 1 + boxes, kWindowTimeoutMs);
    if (windows.size() != 1 + boxes)
        return false;
    // With no boxes, the single window found is the main one.
    if (boxes == 0) {
        m_main = windows[0];
        return true;
    }
    // Boxes differ in size from the layout. If several windows match, the last one wins.
    for (WindowId w : windows) {
        const PixelSize size = m_s.Desktop().Size(w);
        if (size.width == m_s.WindowSize().width && size.height == m_s.WindowSize().height)
            m_main = w;
    }
    return m_main != 0;
}

bool Program::Click(int id) {
    const PixelRect r = m_s.Control(id);
    // A zero or negative size means the control is unknown, so nothing is clicked.
    if (r.w <= 0 || r.h <= 0)
        return false;
    // The centre uses integer division: a rectangle at x=10 with w=81 is clicked at x=50.
    return m_s.Desktop().Click(m_main, r.x + r.w / 2, r.y + r.h / 2);
}

bool Program::TypeInto(int id, const std::string& text) {
    // Short-circuits: if the click fails, no keys are sent.
    return Click(id) && m_s.Desktop().Key(m_main, "ctrl+a") && m_s.Desktop().Type(m_main, text);
}

// The clipboard may hold an earlier copy of the same text: the wait for a
// change is bounded, and the text then read is the answer either way.
std::string Program::FieldText(int id) {
    // xclip needs only the display, not the program's whole environment.
    const EnvChanges env = {{"DISPLAY", m_s.Desktop().Display()}, {"XAUTHORITY", ""}};
    const auto clipboard = [&] {
        return RunTool({"/usr/bin/xclip", "-o", "-selection", "clipboard"}, env, kCopyTimeoutMs)
            .output;
    };
    const std::string before = clipboard();
    // A failure returns an empty string, which looks the same as an empty field.
    if (!Click(id) || !m_s.Desktop().Key(m_main, "ctrl+a") || !m_s.Desktop().Key(m_main, "ctrl+c"))
        return {};
    // Polls every 50 ms until the text changes or kCopyTimeoutMs passes.
    const double end = NowMs() + kCopyTimeoutMs;
    std::string text = clipboard();
    while (text == before && NowMs() < end) {
        SleepMs(50);
        text = clipboard();
    }
    return text;
}

std::vector<WindowId> Program::WaitBoxes(size_t count, int timeoutMs) {
    // Waits for count boxes plus the main window, then drops the main window from the result.
    std::vector<WindowId> windows = m_s.Desktop().WaitWindows(Pid(), kTitle, count + 1, timeoutMs);
    std::vector<WindowId> boxes;
    for (WindowId w : windows)
        if (w != m_main)
            boxes.push_back(w);
    return boxes;
}

bool Program::AnswerBox(const std::string& key, int timeoutMs) {
    const std::vector<WindowId> boxes = WaitBoxes(1, timeoutMs);
    // Fails unless exactly one box is present, so the key never goes to the wrong window.
    return boxes.size() == 1 && m_s.Desktop().Key(boxes[0], key);
}

std::string IniValue(const std::string& text, const std::string& section, const std::string& key) {
    std::istringstream in(text);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            // Only a whole line such as "[Ports]" matches. Every header switches the state, so a
            // repeated section is searched again.
            inSection = line == "[" + section + "]";
            continue;
        }
        // Matches "key=" at the line start, so "speed=100" gives "100" for key "speed". A line
        // with spaces around '=' does not match, and the first match wins.
        if (inSection && line.compare(0, key.size() + 1, key + "=") == 0)
            return line.substr(key.size() + 1);
    }
    return {};
}

} // namespace steprig::e2e
