// The Windows program under test, in wine: an X server of its own, a wine
// server of the test's own in the shared wine prefix, the simulator mapped to
// a COM port of the prefix, a working folder with a config.txt and a folder
// for the dialog layouts. WineProgram is one running Steprig.exe in it.
//
// The tests share the prefix and with it the registry and the dosdevices
// entries, so they run one at a time (RUN_SERIAL). Every test ends the wine
// server it started, and with it every wine process of the prefix: wine's
// desktop process (explorer.exe) stays on the X display that it met first and
// ends with it, and the clipboard lives there too; a fresh server per test
// puts it on the test's own display.
#pragma once

#include "DialogLayout.h"
#include "ScratchFolder.h"
#include "SimSession.h"
#include "XServer.h"

#include <memory>
#include <string>
#include <vector>

namespace steprig::e2e {

struct WineSetup {
    std::vector<std::string> simOptions = {"--quiet"};
    int comNumber = 1;    // the COM port the simulator is mapped to
    int storedPort = -1;  // "port" and "speed" in the registry before the
    int storedSpeed = -1; // start; -1: none
    // COM numbers made known to wine's device manager (the registry key
    // HKLM\Software\Wine\Ports), so that the system's list of ports has
    // them, as Windows lists its adapters: comNumber leads to the
    // simulator, any other to /dev/null. Empty: comNumber is only mapped in
    // dosdevices.
    std::vector<int> listedPorts;
    // The screen's DPI (HKCU\Control Panel\Desktop LogPixels).
    int dpi = 96;
    // Calls of wine's own DLLs that the program's log traces ("winmm.
    // timeBeginPeriod"): wine's relay trace, limited to them.
    std::vector<std::string> tracedCalls;
};

class WineSession {
public:
    WineSession() = default;
    // Ends the wine server (and every program of it), the simulator and X,
    // and gives the COM entry back.
    ~WineSession();
    WineSession(const WineSession&) = delete;
    WineSession& operator=(const WineSession&) = delete;

    // False, with `error` set, when any part does not start.
    bool Start(const WineSetup& setup, std::string& error);

    e2e::Desktop& Desktop() { return *m_desktop; }
    const std::string& Display() const { return m_x.Display(); }
    SimSession& Sim() { return m_sim; }
    EnvChanges Environment() const;
    const std::string& WorkFolder() const { return m_work; }
    // A file in the working folder, by its Linux and its Windows (Z:) name.
    std::string WorkPath(const std::string& name) const { return m_work + "/" + name; }
    static std::string WindowsPath(const std::string& linuxPath);
    // The layout of dialog `templateId` once the program has written it.
    bool WaitLayout(int templateId, DialogLayout& layout, int timeoutMs) const;
    // A fresh file for the output of one wine program.
    std::string NewOutputPath();

    // A REG_DWORD of the program's (rig's) settings key; -1 when it is not
    // there.
    int StoredValue(const std::string& name, const std::string& rig = "Steprig");
    // Deletes the settings key of rig `rig`.
    void ForgetRig(const std::string& rig);
    // The text of the X clipboard, as a program on the display left it.
    std::string Clipboard();
    // Every log of the test, for a failure report: wine's, the wine server's,
    // the simulator's output and the programs' outputs.
    std::string Logs() const;

private:
    bool StartWineServer(std::string& error);
    void EndWineServer();
    ToolResult Wine(const std::vector<std::string>& args);
    static void RemoveJournal();
    bool MapComPort(int number, std::string& error);
    void UnmapComPort();
    bool ListPorts(const WineSetup& setup, std::string& error);
    void UnlistPorts();

    ScratchFolder m_folder;
    XServer m_x;
    std::unique_ptr<e2e::Desktop> m_desktop;
    ChildProcess m_server;
    bool m_bServerStarted = false; // then every wine process ends with the test
    SimSession m_sim;
    std::string m_work, m_layouts;
    std::string m_comEntry, m_comBefore; // dosdevices entry and its old target
    std::vector<int> m_listedPorts;
    std::string m_debug = "-all,trace+msgbox";
    int m_nOutputs = 0;
};

} // namespace steprig::e2e
