#include "ui/ActuatorDlg.h"

#include "files/DurableFiles.h"
#include "fw/DataExchange.h"
#include "fw/MessageBox.h"
#include "fw/WaitCursor.h"
#include "fw/WinApp.h"
#include "model/ConfigFile.h"
#include "res/Resource.h"
#include "res/Resources.h"

namespace steprig {

namespace {

struct MessageMapEntry {
    Notify code;
    int id;
    void (CActuatorDlg::*handler)();
};

constexpr char kGoText[] = "GO";
constexpr char kStopText[] = "Stop";

const MessageMapEntry kMessageMap[] = {
    {Notify::Clicked, IDC_GO, &CActuatorDlg::OnGo},
    {Notify::Clicked, IDC_RESET, &CActuatorDlg::OnReset},
    {Notify::Clicked, IDC_READ, &CActuatorDlg::OnReadPositions},
    {Notify::Clicked, IDC_SAVE, &CActuatorDlg::OnSavePositions},
    {Notify::Clicked, IDC_CONNECT, &CActuatorDlg::OnConnect},
    {Notify::DropDown, IDC_PORT, &CActuatorDlg::OnDropDownPort},
    {Notify::SetFocus, IDC_MOVE_UNITS, &CActuatorDlg::OnSetFocusUnits},
    {Notify::SetFocus, IDC_MOVE_STEPS, &CActuatorDlg::OnSetFocusSteps},
};

} // namespace

CActuatorDlg::CActuatorDlg(CSerialPort& port, IDeviceSettings& settings, IClock& clock)
    : CDialog(MainDialogTemplate()), m_rig(port, m_engine.Operator(), clock),
      m_table(m_rig.m_table), m_nPos(m_table.m_nPos), m_link(m_rig.m_link),
      m_motion(m_rig.m_motion), m_settings(settings), m_clock(clock) {
    m_engine.SnapshotBy([this] { return m_rig.Snapshot(); });
    SetWindowDefaults();
    LoadConfiguration();
    LoadSettings();
    MapMessages();
}

void CActuatorDlg::SetWindowDefaults() {
    m_nSpeed = 30;
    m_nMoveKind = 1;
    m_nActuator = 0;
    m_dMoveUnits = 1.0;
    m_nMoveSteps = 100;
    m_nPort = 0;
    m_nTargetMode = 1;
    for (int k = 0; k < kActuators; ++k) {
        const PanelValues p = DefaultPanel(k);
        m_strName[k] = p.name;
        m_nPercent[k] = p.percent;
        m_strMin[k] = p.minText;
        m_strMax[k] = p.maxText;
        m_nRangeShown[k] = p.rangeShown;
        m_strPos[k] = p.posText;
        m_nPos[k] = 0;
    }
    m_hAppIcon = LoadIcon(IconResourcePath(IDR_MAINFRAME).c_str());
}

// "config.txt" overwrites the table and the panels of the actuators it
// configures; refused lines are reported once the window is shown.
void CActuatorDlg::LoadConfiguration() {
    PanelValues panels[kActuators];
    for (int k = 0; k < kActuators; ++k)
        panels[k] = {m_strName[k],     m_strMin[k], m_strMax[k],
                     m_nRangeShown[k], m_strPos[k], m_nPercent[k]};
    m_strConfigProblems = m_rig.LoadTable("config.txt", panels);
    for (int k = 0; k < kActuators; ++k) {
        m_strName[k] = panels[k].name;
        m_strMin[k] = panels[k].minText;
        m_strMax[k] = panels[k].maxText;
        m_nRangeShown[k] = panels[k].rangeShown;
        m_strPos[k] = panels[k].posText;
        m_nPercent[k] = panels[k].percent;
    }
}

void CActuatorDlg::LoadSettings() {
    const DeviceSettings stored = m_settings.Load();
    m_nPort = stored.port;
    m_nSpeed = stored.speed;
}

void CActuatorDlg::MapMessages() {
    for (const MessageMapEntry& e : kMessageMap)
        OnCommand(e.code, e.id, [this, h = e.handler] { (this->*h)(); });
}

void CActuatorDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    ExchangePort(pDX);
    DDX_Radio(pDX, IDC_UNIT, m_nMoveKind);
    DDX_Radio(pDX, IDC_ACTUATOR[0], m_nActuator);
    DDX_Text(pDX, IDC_MOVE_UNITS, m_dMoveUnits);
    DDX_Text(pDX, IDC_MOVE_STEPS, m_nMoveSteps);
    DDX_Slider(pDX, IDC_SPEED, m_nSpeed);
    for (int k = 0; k < kActuators; ++k)
        DDX_Text(pDX, IDC_NAME[k], m_strName[k]);
    for (int k = 0; k < kActuators; ++k)
        DDX_Slider(pDX, IDC_BAR[k], m_nPercent[k]);
    for (int k = 0; k < kActuators; ++k)
        DDX_Text(pDX, IDC_MIN[k], m_strMin[k]);
    for (int k = 0; k < kActuators; ++k)
        DDX_Text(pDX, IDC_MAX[k], m_strMax[k]);
    for (int k = 0; k < kActuators; ++k)
        DDX_Text(pDX, IDC_RANGE[k], m_nRangeShown[k]);
    for (int k = 0; k < kActuators; ++k)
        DDX_Text(pDX, IDC_POS_UNITS[k], m_strPos[k]);
    // Output only: during a move these fields show where the actuator
    // stands, which is not its counter.
    if (!pDX->m_bSaveAndValidate)
        for (int k = 0; k < kActuators; ++k)
            DDX_Text(pDX, IDC_POS_STEPS[k], m_nPos[k]);
    DDX_Radio(pDX, IDC_ABSOLUTE, m_nTargetMode);
    DDX_Control(pDX, IDC_GO, m_btnGo);
    DDX_Control(pDX, IDC_CONNECT, m_btnConnect);
    DDX_Control(pDX, IDC_RESET, m_btnReset);
    DDX_Control(pDX, IDC_PORT, m_cbPort);
}

bool CActuatorDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    AddAboutEntry();
    SetIcon(m_hAppIcon);
    m_btnGo.EnableWindow(false);
    m_btnReset.EnableWindow(false);
    m_nPort = ShowPortList(m_nPort);
    m_wake = Waker([this] { OnWoken(); });
    m_engine.WakeBy(m_wake);
    // Once the window is up: serving the scripts, then the refused lines,
    // then the journal's start, in one call so that no message runs inside
    // another one's message box. Until the journal has started, a script
    // hears that the window asks a question rather than that none runs.
    m_bStartPending = true;
    PostCall([this] { StartOnce(); });
    return true;
}

// A request that comes before the posted start has run takes the start
// first, so that the rig is never started while the engine runs a request.
void CActuatorDlg::StartOnce() {
    if (!m_bStartPending)
        return;
    m_bStartPending = false;
    m_bStarting = true;
    if (m_bServe)
        StartServing();
    if (!m_strConfigProblems.empty())
        ShowMessage(m_strConfigProblems);
    m_rig.Start(StateFolder(ProgramName()), Rig::Doubts::Ask);
    m_bStarting = false;
    ShowPositionsOnly();
}

const CActuatorTable& CActuatorDlg::TableSeen() const {
    return m_engine.Busy() ? m_engine.Shown().table : m_table;
}

ActuatorCertainty CActuatorDlg::CertaintySeen(int k) const {
    return m_engine.Busy() ? m_engine.Shown().certainty[k] : m_rig.Certainty(k);
}

bool CActuatorDlg::ConnectedSeen() const {
    return m_engine.Busy() ? m_engine.Shown().connected : m_rig.IsConnected();
}

void CActuatorDlg::ShowPositionsOnly() {
    for (int k = 0; k < kActuators; ++k)
        ShowPanelPosition(k, TableSeen().m_nPos[k]);
}

std::string CActuatorDlg::PositionText(int k, int pos) const {
    // A position in doubt is marked where it is shown, until the operator
    // accepts or defines it.
    const CActuatorTable& table = TableSeen();
    return FormatUnits(table.UnitsFromSteps(pos, k), table.m_szUnit[k]) +
           (CertaintySeen(k).certain ? "" : kDoubtMark);
}

void CActuatorDlg::ShowPanelPosition(int k, int pos) {
    CDataExchange dx(this, false);
    m_strPos[k] = PositionText(k, pos);
    m_nPercent[k] = TableSeen().PercentFromSteps(pos, k);
    DDX_Slider(&dx, IDC_BAR[k], m_nPercent[k]);
    DDX_Text(&dx, IDC_POS_UNITS[k], m_strPos[k]);
    DDX_Text(&dx, IDC_POS_STEPS[k], pos);
}

void CActuatorDlg::RefreshPositions() {
    for (int k = 0; k < kActuators; ++k) {
        m_strPos[k] = PositionText(k, m_nPos[k]);
        m_nPercent[k] = m_table.PercentFromSteps(m_nPos[k], k);
    }
    UpdateData(false);
}

// The port list is read first, so that the chosen port is the one opened.
// Opening waits some 600 ms for the line to settle; the window takes no
// input meanwhile, as during a move, and has no move to stop.
bool CActuatorDlg::OpenController() {
    UpdateData(true);
    const int port = m_nPort;
    return RunOnEngine([this, port] { m_rig.Connect(port); },
                       [this] {
                           // A journal taken only now may have moved the counters.
                           ShowPositionsOnly();
                           ShowConnectionState();
                       },
                       false);
}

bool CActuatorDlg::RunOnEngine(std::function<void()> request, std::function<void()> then,
                               bool stoppable) {
    if (m_engine.Busy())
        return false;
    StartOnce();
    if (stoppable)
        EnterWait();
    else
        BeginWaitCursor();
    return m_engine.Start(std::move(request), [this, stoppable, then = std::move(then)] {
        // Busy still: the wait's end drains the queued input and `then`
        // may ask; no script's request may begin under either.
        ++m_nEnding;
        if (stoppable)
            LeaveWait();
        else
            EndWaitCursor();
        if (then)
            then();
        --m_nEnding;
    });
}

// One pass of the window's loop over what has arrived: the engine's events
// first, so that a status served next sees the rig as they left it.
void CActuatorDlg::OnWoken() {
    m_engine.TakeEvents();
    ServeScripts();
}

// A script's request tells its messages to the script, and the script has
// asked its question already.
void CActuatorDlg::ShowMessage(const std::string& text) {
    if (m_bScripted)
        m_scriptOp.ShowMessage(text);
    else
        ShowMessageBox(text, MB_OK);
}

bool CActuatorDlg::AskYesNo(const std::string& text) {
    return m_bScripted || ShowMessageBox(text, MB_YESNO) == IDYES;
}

void CActuatorDlg::BeginWait() {
    m_progress.Begin(TableSeen().m_nPos);
    EnterWait();
}

void CActuatorDlg::EndWait() {
    LeaveWait();
    m_progress.End();
}

void CActuatorDlg::EnterWait() {
    if (m_nWaitDepth++ > 0)
        return;
    BeginWaitCursor();
    m_btnGo.SetWindowText(kStopText);
    ArmStop(*this, IDC_GO, [this] { OnStopAsked(); });
}

// Still armed while the wait drains the input queued during the move: a
// stop among it ends the rest of the request.
void CActuatorDlg::LeaveWait() {
    if (m_nWaitDepth == 0 || --m_nWaitDepth > 0)
        return;
    EndWaitCursor();
    DisarmStop();
    m_btnGo.SetWindowText(kGoText);
}

void CActuatorDlg::OnStopAsked() {
    m_bStopAsked = true;
    m_rig.RequestStop();
}

void CActuatorDlg::ShowProgress(int axis, int position) {
    if (!IsActuatorIndex(axis))
        return;
    m_progress.Progress(axis, position, TableSeen().m_nPos[axis]);
    ShowPanelPosition(axis, position);
}

void CActuatorDlg::ConnectionLost() {
    ShowConnectionState();
    ShowPositionsOnly();
}

} // namespace steprig
