/*
 * Drives the operator window in this process. The constructor writes a four-actuator config into a
 * scratch work folder, points XDG_STATE_HOME at a private folder, changes into the work folder and
 * hooks message boxes to record their texts. Start then launches the simulator, maps port device 0
 * to its link and opens the window. Click pumps Qt events until the window's request ends, so
 * tests read results right after it returns. The destructor closes the window before the port,
 * then drops the hook and port mapping and returns to the old folder.
 */
#include "WindowRig.h"

#include "fw/MessageBox.h"
#include "fw/qt/DialogWindow.h"
#include "link/Clock.h"
#include "link/PortNames.h"
#include "res/Resource.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLineEdit>

#include <unistd.h>

namespace steprig::e2e {

namespace {

constexpr char kConfig[] = "1.pos:\"X stage\";-25;25;\"mm\";50000;0;0\n"
                           "2.pos:\"Y stage\";-25;25;\"mm\";50000;0;0\n"
                           "3.pos:\"Z stage\";0;100;\"mm\";10000;0;0\n"
                           "4.pos:\"Turntable\";-180;180;\"deg\";3600;0;0\n";

std::string CurrentFolder() {
    char buffer[4096];
    // If getcwd fails, "/" is used as the folder to return to.
    return getcwd(buffer, sizeof buffer) ? buffer : "/";
}

} // namespace

WindowRig::WindowRig() : m_oldFolder(CurrentFolder()) {
    m_app.SetRegistryKey(kProfileOrganization);
    const std::string work = m_folder.Folder("work");
    WriteFile(work + "/config.txt", kConfig);
    // A journal of the rig's own, so that no test meets another's.
    setenv("XDG_STATE_HOME", m_folder.Folder("state").c_str(), 1);
    // An empty m_oldFolder tells the destructor not to change back.
    if (chdir(work.c_str()) != 0)
        m_oldFolder.clear();
    SetMessageBoxHook([this](const MessageBoxCall& call) {
        // Every box that is not Yes/No is recorded and answered IDOK. Snapshots are taken only
        // once m_dlg is set, so boxes raised while Start builds the first window have none.
        if (call.type != MB_YESNO) {
            m_messages.push_back(call.text);
            if (m_dlg)
                m_behindMessages.push_back(Behind());
            return IDOK;
        }
        m_questions.push_back(call.text);
        return m_bAnswerYes ? IDYES : IDNO;
    });
}

WindowRig::~WindowRig() {
    // The window holds a reference to m_port, so it goes first.
    m_dlg.reset();
    m_port.Close();
    SetMessageBoxHook(nullptr);
    ClearPortDevices();
    if (!m_oldFolder.empty() && chdir(m_oldFolder.c_str()) != 0)
        m_oldFolder.clear();
}

WindowRig::BehindMessage WindowRig::Behind() {
    // Reads the main window only, even when the box came from another one.
    BehindMessage b{ShowsNotConnected(), {}};
    for (int k = 0; k < 4; ++k)
        b.posSteps[k] = Text(IDC_POS_STEPS[k]);
    return b;
}

bool WindowRig::Start(const std::vector<std::string>& options) {
    // "--quiet" goes first, ahead of the caller's options.
    std::vector<std::string> all = {"--quiet"};
    all.insert(all.end(), options.begin(), options.end());
    if (!m_sim.Start(m_folder.Folder("sim"), all))
        return false;
    // The mapping is set before the window exists, so the window finds it when it opens.
    SetPortDevice(0, m_sim.Link());
    m_dlg = OpenAnother(m_port);
    return true;
}

std::unique_ptr<CActuatorDlg> WindowRig::OpenAnother(CSerialPort& port) {
    // Every window shares the rig's settings store and the real clock.
    auto dlg = std::make_unique<CActuatorDlg>(port, m_settings, RealClock());
    CDialogWindow::ShowModeless(*dlg);
    return dlg;
}

QAbstractButton* WindowRig::Button(CActuatorDlg& dlg, int id) {
    return qobject_cast<QAbstractButton*>(dlg.Window()->Control(id));
}

std::string WindowRig::Text(int id) {
    QWidget* w = m_dlg->Window()->Control(id);
    // Line edits and buttons give their text; any other control gives an empty string.
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text().toStdString();
    return {};
}

void WindowRig::Click(CActuatorDlg& dlg, int id) {
    // A missing button is skipped, but the wait below still runs.
    if (QAbstractButton* b = Button(dlg, id))
        b->click();
    // As the program's loop does while the engine runs the request.
    while (dlg.RequestRunning()) {
        QCoreApplication::processEvents();
        // Sleeps 1 ms between event passes so the loop does not spin.
        usleep(1000);
    }
}

void WindowRig::SetMove(int axis, int steps, int speed) {
    m_dlg->m_nActuator = axis;
    m_dlg->m_nMoveKind = 1;
    m_dlg->m_nMoveSteps = steps;
    m_dlg->m_nTargetMode = 1;
    m_dlg->m_nSpeed = speed;
    // False copies the members into the controls.
    m_dlg->UpdateData(false);
}

bool WindowRig::ShowsConnected(CActuatorDlg& dlg) {
    // All three must hold. A mixed state makes both ShowsConnected and ShowsNotConnected false.
    return Button(dlg, IDC_GO)->isEnabled() && Button(dlg, IDC_RESET)->isEnabled() &&
           Button(dlg, IDC_CONNECT)->text() == "Disconnect";
}

bool WindowRig::ShowsNotConnected(CActuatorDlg& dlg) {
    return !Button(dlg, IDC_GO)->isEnabled() && !Button(dlg, IDC_RESET)->isEnabled() &&
           Button(dlg, IDC_CONNECT)->text() == "Connect";
}

} // namespace steprig::e2e
