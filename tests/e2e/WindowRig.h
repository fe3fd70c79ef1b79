// The operator window in this process (offscreen) on the real serial port and
// the real clock, against a real steprig-sim: for the cases that need the
// window's own state (the position counters, the buttons) besides the line.
#pragma once

#include "ScratchFolder.h"
#include "SimSession.h"
#include "app/DeviceSettings.h"
#include "link/SerialPort.h"
#include "ui/ActuatorDlg.h"

#include <memory>
#include <string>
#include <vector>

class QAbstractButton;

namespace steprig::e2e {

class WindowRig {
public:
    WindowRig();
    // Puts back the working folder, the port mapping and the hooks.
    ~WindowRig();
    WindowRig(const WindowRig&) = delete;
    WindowRig& operator=(const WindowRig&) = delete;

    // Starts the simulator with `options`, maps "COM1" to it and opens the
    // window; false when the simulator did not start.
    bool Start(const std::vector<std::string>& options);
    // A second window on its own port object, as a second program would have.
    std::unique_ptr<CActuatorDlg> OpenAnother(CSerialPort& port);

    CActuatorDlg& Dlg() { return *m_dlg; }
    // The settings store the windows read and write.
    CWinApp& App() { return m_app; }
    SimSession& Sim() { return m_sim; }
    QAbstractButton* Button(int id) { return Button(*m_dlg, id); }
    static QAbstractButton* Button(CActuatorDlg& dlg, int id);
    std::string Text(int id);
    // Clicks a button of the window; returns when its handler, and the
    // request it began on the engine, have ended.
    void Click(int id) { Click(*m_dlg, id); }
    static void Click(CActuatorDlg& dlg, int id);
    // Puts a move into the window's fields: actuator, steps, speed.
    void SetMove(int axis, int steps, int speed);
    // "Connect" showing, GO and Reset disabled; or the reverse.
    bool ShowsConnected() { return ShowsConnected(*m_dlg); }
    bool ShowsNotConnected() { return ShowsNotConnected(*m_dlg); }
    static bool ShowsConnected(CActuatorDlg& dlg);
    static bool ShowsNotConnected(CActuatorDlg& dlg);

    // The texts of the message boxes shown so far, and of the questions,
    // each answered with m_bAnswerYes.
    std::vector<std::string> m_messages;
    std::vector<std::string> m_questions;
    bool m_bAnswerYes = false;

    // What the window showed behind each message box while it was up.
    struct BehindMessage {
        bool notConnected;
        std::string posSteps[4];
    };
    std::vector<BehindMessage> m_behindMessages;

private:
    BehindMessage Behind();

    ScratchFolder m_folder;
    SimSession m_sim;
    CSerialPort m_port;
    CWinApp m_app;
    CStoredDeviceSettings m_settings{m_app};
    std::unique_ptr<CActuatorDlg> m_dlg;
    std::string m_oldFolder;
};

} // namespace steprig::e2e
