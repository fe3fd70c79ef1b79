// The real program under test: its own X server, its own simulator, a
// settings store that maps "COM1" to the simulator's link, and a working
// folder with a config.txt. Program is one running instance in it.
#pragma once

#include "ScratchFolder.h"
#include "SimSession.h"
#include "XServer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace steprig::e2e {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};

class ProgramSession {
public:
    // Starts X and the simulator with `simOptions`, writes the settings and
    // config.txt and measures the window's controls. False, with `error`
    // set, when any of it fails.
    bool Start(const std::vector<std::string>& simOptions, std::string& error);

    e2e::Desktop& Desktop() { return *m_desktop; }
    SimSession& Sim() { return m_sim; }
    // The environment of every program started on this display.
    EnvChanges Environment() const;
    const std::string& WorkFolder() const { return m_work; }
    // $XDG_STATE_HOME of the programs started on this display.
    std::string StateFolder() const { return m_folder.Root() + "/state"; }
    // The settings store as the program left it.
    std::string SettingsText() const { return ReadFile(m_settings); }
    // Adds INI lines to the settings store, for the programs started after.
    void AddSettings(const std::string& text) { WriteFile(m_settings, SettingsText() + text); }
    // Where control `id` lies in the main window; zero size when unknown.
    PixelRect Control(int id) const;
    // The main window's size as the program's own layout computes it.
    PixelSize WindowSize() const { return m_windowSize; }
    // A fresh file for the output of one program instance.
    std::string NewOutputPath();

private:
    bool MeasureControls();

    ScratchFolder m_folder;
    XServer m_x;
    std::unique_ptr<e2e::Desktop> m_desktop;
    SimSession m_sim;
    std::string m_work, m_settings;
    std::map<int, PixelRect> m_controls;
    PixelSize m_windowSize;
    int m_nInstances = 0;
};

class Program {
public:
    explicit Program(ProgramSession& session) : m_s(session) {}

    // Starts the program (the executable, or a link to it, at `path`) and
    // waits for its main window and the `boxes` message boxes it shows at
    // start; the main window is the one of the layout's size.
    bool Start(const std::string& path = STEPRIG_PATH, size_t boxes = 0);
    // Starts the program and waits for its main window and the one message
    // box it shows at start.
    bool StartWithBox();
    // Starts the program, presses Connect and waits until the simulator has
    // received the connect bytes. False, with `error` set, when any of it
    // fails.
    bool StartConnected(std::string& error, const std::string& path = STEPRIG_PATH);
    int Pid() const { return m_process.Pid(); }
    bool Running() { return m_process.Running(); }
    WindowId MainWindow() const { return m_main; }

    // A click into the middle of control `id`.
    bool Click(int id);
    // Types over the text of edit `id`: click into it, select all, type.
    bool TypeInto(int id, const std::string& text);
    // The text of edit `id`, copied through the clipboard.
    std::string FieldText(int id);
    // Waits until the program shows exactly `count` message boxes (windows
    // titled like the main one, besides it) and returns them.
    std::vector<WindowId> WaitBoxes(size_t count, int timeoutMs);
    // Presses `key` in the one message box shown ("Return" answers OK or
    // Yes, "Escape" answers No); false when not exactly one is shown.
    bool AnswerBox(const std::string& key, int timeoutMs);
    // Ends the program with SIGKILL, as a crash would, and reaps it.
    void Kill();
    // Waits for the end; the exit status, -1 on timeout.
    int Wait(int timeoutMs) { return m_process.Wait(timeoutMs); }
    // What the program printed.
    std::string Output() const { return ReadFile(m_output); }

private:
    ProgramSession& m_s;
    ChildProcess m_process;
    WindowId m_main = 0;
    std::string m_output;
};

// The value of `key` in section `section` of an INI text; empty when absent.
std::string IniValue(const std::string& text, const std::string& section, const std::string& key);

} // namespace steprig::e2e
