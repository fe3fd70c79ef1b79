#include "WineSession.h"

#include <cctype>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace steprig::e2e {

namespace {

constexpr char kWine[] = "/usr/bin/wine";
constexpr char kWineServer[] = "/usr/bin/wineserver";
constexpr char kOrganizationKey[] = "HKCU\\Software\\Local AppWizard-Generated Applications";
constexpr char kSettingsKey[] =
    "HKCU\\Software\\Local AppWizard-Generated Applications\\Steprig\\Device setup";
constexpr char kProgramKey[] = "HKCU\\Software\\Local AppWizard-Generated Applications\\Steprig";
constexpr char kX11Key[] = "HKCU\\Software\\Wine\\X11 Driver";
constexpr char kDesktopKey[] = "HKCU\\Control Panel\\Desktop";
constexpr char kDebugKey[] = "HKCU\\Software\\Wine\\Debug";
constexpr char kPortsKey[] = "HKLM\\Software\\Wine\\Ports";
constexpr char kSerialMapKey[] = "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM";
// A wine tool takes a fraction of a second on a warm server; the first one
// of a server starts wine's services and may take several seconds.
constexpr int kWineToolTimeoutMs = 30000;
constexpr int kServerTimeoutMs = 10000;
constexpr int kClipboardTimeoutMs = 5000;

// Actuator #2 takes up backlash (20 steps, every move ends downward); #3
// starts its range at 0 and #4 ends at ±1800 steps, so that a stored
// position can lie beyond a limit.
constexpr char kConfig[] = "1.pos:\"X stage\";-25;25;\"mm\";50000;0;0\n"
                           "2.pos:\"Y stage\";-25;25;\"mm\";50000;0;20\n"
                           "3.pos:\"Z stage\";0;100;\"mm\";10000;0;0\n"
                           "4.pos:\"Turntable\";-180;180;\"deg\";3600;0;0\n";

// The listening socket is the wine server's first act; a client that came
// before it would start a server of its own.
bool WaitListening(int pid, int timeoutMs) {
    const double end = NowMs() + timeoutMs;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    while (NowMs() < end) {
        std::error_code error;
        for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
            const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
            if (target.compare(0, 7, "socket:") == 0)
                return true;
        }
        SleepMs(20);
    }
    return false;
}

// Whether `text` holds "COM<number>" with no digit after it.
bool NamesPort(const std::string& text, int number) {
    const std::string name = "COM" + std::to_string(number);
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const size_t after = at + name.size();
        if (after == text.size() || !std::isdigit(static_cast<unsigned char>(text[after])))
            return true;
    }
    return false;
}

} // namespace

WineSession::~WineSession() {
    UnlistPorts();
    EndWineServer();
    UnmapComPort();
}

bool WineSession::Start(const WineSetup& setup, std::string& error) {
    m_desktop = StartDesktop(m_x, m_folder.Root(), error);
    if (!m_desktop)
        return false;
    m_work = m_folder.Folder("work");
    m_layouts = m_folder.Folder("layout");
    WriteFile(m_work + "/config.txt", kConfig);
    std::string relayed;
    for (const std::string& call : setup.tracedCalls)
        relayed += (relayed.empty() ? "" : ";") + call;
    if (!relayed.empty())
        m_debug += ",+relay";
    if (!StartWineServer(error))
        return false;
    // No window manager: wine frames its windows itself, and a window
    // closes at once instead of waiting for a manager that never answers.
    if (Wine({"reg", "add", kX11Key, "/v", "Managed", "/t", "REG_SZ", "/d", "N", "/f"}).status !=
        0) {
        error = "wine reg add did not run: " + Logs();
        return false;
    }
    Wine({"reg", "delete", kProgramKey, "/f"});
    RemoveJournal();
    // Every test sets the DPI and the relayed calls, so that none inherits
    // them from a test before it.
    const std::vector<std::string> relay =
        relayed.empty()
            ? std::vector<std::string>{"reg", "delete", kDebugKey, "/v", "RelayInclude", "/f"}
            : std::vector<std::string>{"reg", "add",    kDebugKey, "/v",    "RelayInclude",
                                       "/t",  "REG_SZ", "/d",      relayed, "/f"};
    const bool relaySet = Wine(relay).status == 0 || relayed.empty();
    if (!relaySet || Wine({"reg", "add", kDesktopKey, "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                           std::to_string(setup.dpi), "/f"})
                             .status != 0) {
        error = "the DPI or the traced calls could not be set: " + Logs();
        return false;
    }
    for (const auto& [name, value] :
         {std::pair{"port", setup.storedPort}, std::pair{"speed", setup.storedSpeed}}) {
        if (value >= 0 && Wine({"reg", "add", kSettingsKey, "/v", name, "/t", "REG_DWORD", "/d",
                                std::to_string(value), "/f"})
                                  .status != 0) {
            error = std::string("the stored ") + name + " could not be written";
            return false;
        }
    }
    if (!m_sim.Start(m_folder.Folder("sim"), setup.simOptions)) {
        error = "steprig-sim did not start: " + m_sim.Output();
        return false;
    }
    // After the first wine program: wine's device manager starts with it and
    // points the COM ports of the host's serial devices at those devices.
    return MapComPort(setup.comNumber, error) && ListPorts(setup, error);
}

// The program's state folder (%LOCALAPPDATA%\\Steprig) of every user of the
// prefix, so that no test meets the position journal another one left.
void WineSession::RemoveJournal() {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path users = fs::path(STEPRIG_WINEPREFIX) / "drive_c" / "users";
    for (const fs::directory_entry& user : fs::directory_iterator(users, error)) {
        std::error_code ignored;
        fs::remove_all(user.path() / "AppData" / "Local" / "Steprig", ignored);
        fs::remove_all(user.path() / "Local Settings" / "Application Data" / "Steprig", ignored);
    }
}

EnvChanges WineSession::Environment() const {
    return {{"DISPLAY", m_x.Display()},
            {"XAUTHORITY", ""},
            {"WINEPREFIX", STEPRIG_WINEPREFIX},
            {"WINEARCH", "win64"},
            // Nothing but the text of every message box, for the tests to read.
            {"WINEDEBUG", m_debug},
            {"WINEDLLOVERRIDES", "mscoree=d;mshtml=d;winemenubuilder.exe=d"},
            {"STEPRIG_LAYOUT_DIR", WindowsPath(m_layouts)}};
}

std::string WineSession::WindowsPath(const std::string& linuxPath) {
    std::string path = "Z:" + linuxPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

bool WineSession::WaitLayout(int templateId, DialogLayout& layout, int timeoutMs) const {
    const std::string path = m_layouts + "/dialog-" + std::to_string(templateId) + ".txt";
    const double end = NowMs() + timeoutMs;
    while (!ParseDialogLayout(ReadFile(path), layout)) {
        if (NowMs() >= end)
            return false;
        SleepMs(50);
    }
    return true;
}

std::string WineSession::NewOutputPath() {
    return m_folder.Path("wine-" + std::to_string(++m_nOutputs) + ".log");
}

// "    port    REG_DWORD    0x2" among the lines of the key.
void WineSession::ForgetRig(const std::string& rig) {
    Wine({"reg", "delete", std::string(kOrganizationKey) + "\\" + rig, "/f"});
}

int WineSession::StoredValue(const std::string& name, const std::string& rig) {
    const ToolResult r =
        Wine({"reg", "query", std::string(kOrganizationKey) + "\\" + rig + "\\Device setup", "/v",
              name});
    if (r.status != 0)
        return -1;
    std::istringstream in(r.output);
    std::string word, type, value;
    while (in >> word)
        if (word == name && in >> type >> value && type == "REG_DWORD")
            return static_cast<int>(std::stoul(value, nullptr, 16));
    return -1;
}

std::string WineSession::Clipboard() {
    return RunTool({"/usr/bin/xclip", "-o", "-selection", "clipboard"}, {{"DISPLAY", Display()}},
                   kClipboardTimeoutMs)
        .output;
}

std::string WineSession::Logs() const {
    std::string text;
    const auto add = [&text](const std::string& title, const std::string& body) {
        if (!body.empty())
            text += "--- " + title + "\n" + body + (body.back() == '\n' ? "" : "\n");
    };
    add("wine server", ReadFile(m_folder.Path("wineserver.log")));
    add("wine tools", ReadFile(m_folder.Path("wine-tools.log")));
    for (int i = 1; i <= m_nOutputs; ++i) {
        const std::string name = "wine-" + std::to_string(i) + ".log";
        add(name, ReadFile(m_folder.Root() + "/" + name));
    }
    add("steprig-sim", m_sim.Output());
    return text;
}

bool WineSession::StartWineServer(std::string& error) {
    // A server left by the stage or an earlier test would take this one's
    // clients: end it first.
    RunTool({kWineServer, "-k"}, Environment(), kServerTimeoutMs);
    RunTool({kWineServer, "-w"}, Environment(), kServerTimeoutMs);
    m_bServerStarted = m_server.Start({kWineServer, "-f", "-p"}, Environment(), m_folder.Root(),
                                      m_folder.Path("wineserver.log"));
    if (!m_bServerStarted || !WaitListening(m_server.Pid(), kServerTimeoutMs)) {
        error = "the wine server did not start: " + Logs();
        return false;
    }
    return true;
}

// Every process of the prefix ends with its server.
void WineSession::EndWineServer() {
    if (!m_bServerStarted)
        return;
    m_bServerStarted = false;
    RunTool({kWineServer, "-k"}, Environment(), kServerTimeoutMs);
    m_server.Stop(SIGKILL, kServerTimeoutMs);
}

// Into a file rather than a pipe: the first wine program of a server starts
// wine's services, which inherit its output and keep a pipe open for good.
ToolResult WineSession::Wine(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {kWine};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string log = m_folder.Path("wine-tools.log");
    const size_t before = ReadFile(log).size();
    ChildProcess tool;
    ToolResult r;
    if (!tool.Start(argv, Environment(), m_folder.Root(), log))
        return r;
    r.status = tool.Wait(kWineToolTimeoutMs);
    r.output = ReadFile(log).substr(before);
    return r;
}

bool WineSession::MapComPort(int number, std::string& error) {
    m_comEntry = std::string(STEPRIG_WINEPREFIX) + "/dosdevices/com" + std::to_string(number);
    std::error_code ignored;
    m_comBefore = std::filesystem::read_symlink(m_comEntry, ignored).string();
    std::filesystem::remove(m_comEntry, ignored);
    if (symlink(m_sim.Link().c_str(), m_comEntry.c_str()) != 0) {
        error = "cannot map " + m_comEntry + " to the simulator";
        m_comEntry.clear();
        return false;
    }
    return true;
}

// Wine's device manager reads its ports when it starts, with the first
// program of a wine server: the values go in, and a new server starts.
// Its serial device map then names every port.
bool WineSession::ListPorts(const WineSetup& setup, std::string& error) {
    if (setup.listedPorts.empty())
        return true;
    for (int number : setup.listedPorts) {
        const std::string target = number == setup.comNumber ? m_sim.Link() : "/dev/null";
        m_listedPorts.push_back(number);
        if (Wine({"reg", "add", kPortsKey, "/v", "COM" + std::to_string(number), "/t", "REG_SZ",
                  "/d", target, "/f"})
                .status != 0) {
            error = "the port list could not be written: " + Logs();
            return false;
        }
    }
    EndWineServer();
    if (!StartWineServer(error))
        return false;
    const double end = NowMs() + kWineToolTimeoutMs;
    for (;;) {
        const std::string map = Wine({"reg", "query", kSerialMapKey}).output;
        bool all = true;
        for (int number : setup.listedPorts)
            all = all && NamesPort(map, number);
        if (all)
            return true;
        if (NowMs() >= end) {
            error = "wine's serial device map lacks a listed port: " + map;
            return false;
        }
        SleepMs(200);
    }
}

// The values go again; so do the dosdevices entries the device manager
// made for them, except the simulator's, which UnmapComPort puts back.
void WineSession::UnlistPorts() {
    if (m_listedPorts.empty() || !m_bServerStarted)
        return;
    for (int number : m_listedPorts) {
        Wine({"reg", "delete", kPortsKey, "/v", "COM" + std::to_string(number), "/f"});
        const std::string entry =
            std::string(STEPRIG_WINEPREFIX) + "/dosdevices/com" + std::to_string(number);
        std::error_code ignored;
        if (entry != m_comEntry)
            std::filesystem::remove(entry, ignored);
    }
    m_listedPorts.clear();
}

void WineSession::UnmapComPort() {
    if (m_comEntry.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove(m_comEntry, ignored);
    if (!m_comBefore.empty())
        std::filesystem::create_symlink(m_comBefore, m_comEntry, ignored);
    m_comEntry.clear();
}

} // namespace steprig::e2e
