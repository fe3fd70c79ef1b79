// The window serves its user's scripts: steprig-cmd's requests arrive at the
// control endpoint, are taken from the window's event loop, which stays free
// while a move runs on the engine, and run as the window's own commands
// would.

#include "fw/DataExchange.h"
#include "fw/ModalState.h"
#include "fw/WaitCursor.h"
#include "res/Resource.h"
#include "ui/ActuatorDlg.h"

#include <cmath>

namespace steprig {

namespace {

// How often the window looks for requests where the endpoint cannot wake
// it: short beside any call's own cost.
constexpr int kServeTimerMs = 5;

constexpr char kNotServing[] = "This Steprig does not serve scripts (steprig-cmd): ";
constexpr char kForeign[] = "Scripts are not served: another user holds this user's endpoint.";
constexpr char kAskingAtStart[] = "busy: the window is asking a question";
constexpr char kNoQuit[] = "the Steprig window does not end on quit; leave it with EXIT";

} // namespace

// The request in flight ends after its chunk, before the rig it runs on goes.
CActuatorDlg::~CActuatorDlg() {
    m_rig.RequestStop();
    m_engine.Close();
}

void CActuatorDlg::ServeWhenOpen(const std::string& program, const std::string& where) {
    m_bServe = true;
    m_strProgram = program;
    m_strServeAt = where;
}

void CActuatorDlg::StartServing() {
    m_pServer = std::make_unique<ScriptServer>(*this, kServedByWindow);
    if (!m_pServer->Open(m_strProgram, m_strServeAt)) {
        const std::string why = m_pServer->Reason();
        const bool foreign = m_pServer->HeldByAnotherUser();
        m_pServer.reset();
        ShowMessage(foreign ? std::string(kForeign) : kNotServing + why + ".");
        return;
    }
    // Each chunk of a script's move goes to the script as it ends.
    m_progress.Watch([this](int axis, int from, int to, int position) {
        if (m_pServer)
            m_pServer->Chunk(axis, from, to, position);
    });
    m_bServeWakes = WatchReadable(m_pServer->WakeDescriptor(), [this] { ServeScripts(); }) ||
                    (m_wake && m_pServer->WakeBy(m_wake));
    if (!m_bServeWakes)
        SetTimer(kServeTimerMs, [this] { ServeScripts(); });
}

// Where the endpoint wakes the window, the timer only stands for the next
// deadline of a silent connection, and is off while none is due.
void CActuatorDlg::ServeScripts() {
    if (!m_pServer)
        return;
    m_pServer->Service();
    if (!m_bServeWakes || !m_pServer)
        return;
    const double due = m_pServer->DueInMs();
    SetTimer(due < 0 ? 0 : static_cast<int>(std::ceil(due)) + 1, [this] { ServeScripts(); });
}

bool CActuatorDlg::Busy() const {
    return m_engine.Busy() || m_nEnding > 0 || IsModalOpen();
}

std::string CActuatorDlg::Unavailable() const {
    return m_bStarting ? kAskingAtStart : "";
}

bool CActuatorDlg::StopMove() {
    if (!m_engine.Busy())
        return false;
    OnStopAsked();
    return true;
}

CommandResult CActuatorDlg::Quit() {
    CommandResult r;
    r.exitCode = kExitBadRequest;
    r.err = kNoQuit;
    return r;
}

int CActuatorDlg::SpeedShown() {
    int speed = m_nSpeed;
    CDataExchange dx(this, true);
    DDX_Slider(&dx, IDC_SPEED, speed);
    return speed;
}

RunSettings CActuatorDlg::ScriptSettings(const Options& options, IPositionFiles& files) {
    RunSettings s;
    s.portIndex = m_nPort;
    s.speed = options.speed >= 0 ? options.speed : SpeedShown();
    s.json = options.json;
    s.acceptPositions = options.acceptPositions;
    s.estimate = options.estimate;
    s.connects = false;
    s.files = &files;
    return s;
}

// A status while a request runs reads the rig as the engine last told it.
CommandResult CActuatorDlg::Execute(const Command& cmd, const Options& options,
                                    IPositionFiles& files) {
    CommandRunner runner(m_rig, m_scriptOp, m_clock, ScriptSettings(options, files),
                         [this] { return m_bStopAsked.load(); });
    runner.ShowPositionsFrom(&m_progress);
    if (m_engine.Busy())
        runner.StatusFrom(&m_engine.Shown());
    return runner.Execute(cmd);
}

// The amount fields and choices stay as the operator left them: the request
// brings its own values, and only the positions and the connection state
// are shown afterwards.
void CActuatorDlg::Begin(const Command& cmd, const Options& options,
                         std::shared_ptr<IPositionFiles> files,
                         std::function<void(const CommandResult&)> done) {
    const RunSettings s = ScriptSettings(options, *files);
    auto result = std::make_shared<CommandResult>();
    m_bStopAsked = false;
    m_bScripted = true;
    // Served only while the window is not busy, so the engine is free.
    RunOnEngine(
        [this, cmd, s, files, result] {
            CommandRunner runner(m_rig, m_scriptOp, m_clock, s,
                                 [this] { return m_bStopAsked.load(); });
            *result = runner.Execute(cmd);
        },
        [this, result, done] {
            m_bScripted = false;
            ShowPositionsOnly();
            ShowConnectionState();
            done(*result);
        });
}

} // namespace steprig
