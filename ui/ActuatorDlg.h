// The operator window: four actuator panels and the controls to connect, move
// one actuator, send all home and save or restore the positions. It holds the
// rig (the actuator table, the controller link and the motion rule, shared
// with every other front end) and the engine that runs the rig's requests
// that talk to the controller, is the operator side (messages, questions,
// busy cursor) for them, and serves its user's scripts (steprig-cmd) from its
// event loop, which stays free while a request runs.
#pragma once

#include "core/Operator.h"
#include "fw/Controls.h"
#include "fw/Dialog.h"
#include "fw/Icon.h"
#include "link/Clock.h"
#include "link/ControllerLink.h"
#include "link/SerialPort.h"
#include "model/ActuatorTable.h"
#include "motion/Motion.h"
#include "rig/MoveEngine.h"
#include "rig/Rig.h"
#include "script/MoveProgress.h"
#include "script/ScriptOperator.h"
#include "script/ScriptServer.h"
#include "script/ServedRequest.h"
#include "ui/DeviceSettings.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace steprig {

// Follows a position in doubt in its units field.
constexpr char kDoubtMark[] = " (?)";

class CActuatorDlg : public CDialog, public IOperator, public IServeOwner {
public:
    // Loads, in order: the window defaults, the table defaults, "config.txt"
    // from the working directory, the step limits and the stored port and
    // speed from `settings`, which EXIT writes back. The controller is
    // reached through `port`; every wait of a move runs on `clock`.
    CActuatorDlg(CSerialPort& port, IDeviceSettings& settings, IClock& clock = RealClock());
    ~CActuatorDlg() override;

    // Makes the window serve its user's scripts once it opens: at this
    // user's endpoint of `program`, or at `where` when not empty. When
    // another Steprig serves already, the window runs without and says so
    // once.
    void ServeWhenOpen(const std::string& program, const std::string& where = "");
    // Carries out the requests that have arrived; called by the window's
    // timer.
    void ServeScripts();
    // Stops serving; called when the window has ended.
    void StopServing() { m_pServer.reset(); }
    // A request of the window's or a script's runs on the engine; its end
    // reaches the window's loop as an event.
    bool RequestRunning() const { return m_engine.Busy(); }

    // Values bound to the controls.
    int m_nSpeed = 30;
    int m_nMoveKind = 1; // 0 "unit", 1 "step"
    int m_nActuator = 0;
    double m_dMoveUnits = 1.0;
    int m_nMoveSteps = 100;
    int m_nPort = 0;
    int m_nTargetMode = 1; // 0 "Absolute", 1 "Incremental"
    std::string m_strName[kActuators];
    int m_nPercent[kActuators] = {};
    std::string m_strMin[kActuators];
    std::string m_strMax[kActuators];
    int m_nRangeShown[kActuators] = {};
    std::string m_strPos[kActuators];

    // Before the rig, which is made with its operator.
    MoveEngine m_engine{*this};
    Rig m_rig;
    CActuatorTable& m_table;
    int (&m_nPos)[kActuators]; // the table's position counters, shown in steps
    CControllerLink& m_link;
    CMotion& m_motion;

    CIcon m_hAppIcon;
    CButton m_btnGo;
    CButton m_btnConnect;
    CButton m_btnReset;
    CComboBox m_cbPort;

    // The controller protocol, as the window's own. Opening runs on the
    // engine; false when it could not begin.
    bool OpenController();
    int CloseController() {
        m_rig.Disconnect();
        return 0;
    }

    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    // Rewrites the position texts and bars from the counters and puts all
    // values into the window.
    void RefreshPositions();

    // Called when "Connect"/"Disconnect" is clicked.
    void OnConnect();
    // Called when "GO" is clicked.
    void OnGo();
    // Called when "Reset" is clicked.
    void OnReset();
    // Called when the amount in units gains the focus: selects "unit".
    void OnSetFocusUnits();
    // Called when the amount in steps gains the focus: selects "step".
    void OnSetFocusSteps();
    // Called by "EXIT" and Enter: home return if wanted, disconnect, store
    // port and speed, close. A stop during the home return ends it there,
    // with the window open and connected.
    void OnOK() override;
    // Called when "Save" is clicked.
    void OnSavePositions();
    // Called when "Read" is clicked.
    void OnReadPositions();
    // Called just before the port list opens: reads the devices anew.
    void OnDropDownPort();
    // Called by the system menu's "Define a position...": says where one
    // actuator stands, sending nothing.
    void OnDefinePosition();
    // Called by the system menu's "Positions...": the rig's named
    // positions; Go moves as Read does.
    void OnPositions();
    // Called for an entry of the system menu; 0x10 opens the About box.
    void OnSysCommand(unsigned id) override;

    // IOperator: message boxes, the busy cursor and the lost connection for
    // the link and motion.
    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    // While a move runs, "GO" reads "Stop" and, like Esc, asks the link to
    // stop; all other input is dropped.
    void BeginWait() override;
    void EndWait() override;
    // Called after each chunk: the moving actuator's fields and bar show
    // where it stands; its counter is left alone.
    void ShowProgress(int axis, int position) override;
    void ConnectionLost() override;

    // IServeOwner: a script's request runs as the window's own command
    // would, on the engine, with the busy cursor and "Stop", without the
    // questions; a status meanwhile reads the engine's copy of the rig.
    bool Busy() const override;
    std::string Unavailable() const override;
    bool StopMove() override;
    ServedRig Serves() const override { return {m_nPort, "config.txt"}; }
    CommandResult Quit() override;
    CommandResult Execute(const Command& cmd, const Options& options,
                          IPositionFiles& files) override;
    void Begin(const Command& cmd, const Options& options, std::shared_ptr<IPositionFiles> files,
               std::function<void(const CommandResult&)> done) override;

private:
    void SetWindowDefaults();
    void LoadConfiguration();
    void LoadSettings();
    void MapMessages();
    void AddAboutEntry();
    // Looks for the serial devices, shows each entry's device beside its
    // name and an entry for each port found above the fixed ones; selects
    // port `keep`'s entry, or the first when it has none. Returns the port
    // selected.
    int ShowPortList(int keep);
    // The port of the list's selected entry; 0 when none is.
    int SelectedPort();
    // m_nPort and the list's selection, by way of the entry that offers it.
    void ExchangePort(CDataExchange* pDX);
    // "GO" and "Reset" enabled and the button reading "Disconnect" exactly
    // while the link is connected; the link may have given up during a move.
    void ShowConnectionState();
    // Puts only the position texts, bars and step counts into the window,
    // so that what the operator changed elsewhere stays as it is.
    void ShowPositionsOnly();
    // The position texts, bar and step count of panel k for `pos`.
    void ShowPanelPosition(int k, int pos);
    // Panel k's position in units, marked while in doubt.
    std::string PositionText(int k, int pos) const;
    // After a request that lost the connection: the doubts it left are put
    // to the operator.
    void AskAfterGiveUp();
    // Runs `request` on the engine, the window in its wait state meanwhile
    // (with "Stop" when `stoppable`); `then` runs in the window's loop once
    // the request's every event has. False, running nothing, while another
    // runs.
    bool RunOnEngine(std::function<void()> request, std::function<void()> then,
                     bool stoppable = true);
    // The engine's events and the scripts' requests, from the window's loop.
    void OnWoken();
    // The rig as the window may read it: the engine's copy while a request
    // runs, else the rig itself.
    const CActuatorTable& TableSeen() const;
    ActuatorCertainty CertaintySeen(int k) const;
    bool ConnectedSeen() const;
    // EXIT's end: disconnect, store port and speed, close.
    void FinishOK();
    // The wait state of a move or of a script's request, nested: the
    // outermost shows the busy cursor and turns "GO" into "Stop".
    void EnterWait();
    void LeaveWait();
    // Called by "Stop", Esc and a script's stop: the move ends after the
    // chunk in flight, and a script's request ends there too.
    void OnStopAsked();
    void StartServing();
    // What a script's request runs with: its own speed and files, the
    // window's port, the connection the window holds.
    RunSettings ScriptSettings(const Options& options, IPositionFiles& files);
    // The speed the slider shows, whatever the operator has not yet taken.
    int SpeedShown();

    IDeviceSettings& m_settings;
    // The port index of each entry of the port list, in its order.
    std::vector<int> m_portIndexes;
    IClock& m_clock;
    // Serving scripts: the endpoint (null when not serving), where it is,
    // the messages of the script's request that runs, the positions a move
    // has reached so far.
    std::unique_ptr<ScriptServer> m_pServer;
    bool m_bServe = false;
    // From the window's start until the journal's start has been answered.
    bool m_bStarting = false;
    // The start is posted to run once the window is up, and runs once.
    bool m_bStartPending = false;
    void StartOnce();
    std::string m_strProgram;
    std::string m_strServeAt;
    ScriptOperator m_scriptOp;
    bool m_bScripted = false;
    // Read by a script's runner on the engine's thread.
    std::atomic<bool> m_bStopAsked{false};
    // The endpoint wakes the window's event loop (else a timer looks often).
    bool m_bServeWakes = false;
    // Wakes the window's loop from any thread; empty until the window is up.
    std::function<void()> m_wake;
    MoveProgress m_progress;
    int m_nWaitDepth = 0;
    // A request's end is being shown in the window.
    int m_nEnding = 0;
    // The message about refused lines of "config.txt"; empty when none.
    std::string m_strConfigProblems;
};

} // namespace steprig
