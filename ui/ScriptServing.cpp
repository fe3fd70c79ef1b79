// The window serves its user's scripts: steprig-cmd's requests arrive at the
// control endpoint, are taken from the window's event loop and from every
// wait of a move, and run as the window's own commands would.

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
// While a chunk's status is polled the link's waits call OnLinkIdle every
// millisecond or so; painting, the stop button and the scripts need it far
// less often, and each pump costs as much as a status query.
constexpr double kIdleEveryMs = 10;

constexpr char kNotServing[] = "This Steprig does not serve scripts (steprig-cmd): ";
constexpr char kForeign[] = "Scripts are not served: another user holds this user's endpoint.";
constexpr char kAskingAtStart[] = "busy: the window is asking a question";
constexpr char kNoQuit[] = "the Steprig window does not end on quit; leave it with EXIT";

} // namespace

CActuatorDlg::~CActuatorDlg() = default;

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
                    m_pServer->WakeBy(Waker([this] { ServeScripts(); }));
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

void CActuatorDlg::OnLinkIdle() {
    const double now = m_clock.NowMs();
    if (now - m_dLastIdleMs < kIdleEveryMs)
        return;
    m_dLastIdleMs = now;
    const bool outer = m_bServingFromWait;
    m_bServingFromWait = true;
    PumpEventsExceptInput();
    ServeScripts();
    m_bServingFromWait = outer;
}

bool CActuatorDlg::Busy() const {
    return m_bServingFromWait || IsWaitCursorShown() || IsModalOpen();
}

std::string CActuatorDlg::Unavailable() const {
    return m_bStarting ? kAskingAtStart : "";
}

bool CActuatorDlg::StopMove() {
    if (m_nWaitDepth == 0)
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

// The amount fields and choices stay as the operator left them: the request
// brings its own values, and only the positions and the connection state
// are shown afterwards.
CommandResult CActuatorDlg::Execute(const Command& cmd, const Options& options,
                                    IPositionFiles& files) {
    RunSettings s;
    s.portIndex = m_nPort;
    s.speed = options.speed >= 0 ? options.speed : SpeedShown();
    s.json = options.json;
    s.acceptPositions = options.acceptPositions;
    s.estimate = options.estimate;
    s.connects = false;
    s.files = &files;
    CommandRunner runner(m_rig, m_scriptOp, m_clock, s, [this] { return m_bStopAsked; });
    runner.ShowPositionsFrom(&m_progress);
    if (cmd.verb == Verb::Status)
        return runner.Execute(cmd);
    m_bStopAsked = false;
    m_bScripted = true;
    EnterWait();
    CommandResult r = runner.Execute(cmd);
    LeaveWait();
    m_bScripted = false;
    ShowPositionsOnly();
    ShowConnectionState();
    return r;
}

} // namespace steprig
