// The entries of the system menu (define a position, named positions, About) and the routing
// of system commands.

#include "fw/ModalState.h"
#include "res/Resource.h"
#include "res/Resources.h"
#include "ui/AboutBox.h"
#include "ui/ActuatorDlg.h"
#include "ui/DefineDlg.h"

namespace steprig {

namespace {

constexpr char kDefineEntry[] = "&Define a position...";
constexpr char kPositionsEntry[] = "&Positions...";

} // namespace

// Appends all three entries only when both the system menu and the About text exist; an empty
// About string leaves the menu untouched.
void CActuatorDlg::AddAboutEntry() {
    CMenu* pSysMenu = GetSystemMenu();
    if (!pSysMenu)
        return;
    const std::string strAboutMenu = LoadResourceString(IDS_ABOUTBOX);
    if (strAboutMenu.empty())
        return;
    pSysMenu->AppendMenu(MF_SEPARATOR);
    pSysMenu->AppendMenu(MF_STRING, IDM_DEFINE, kDefineEntry);
    pSysMenu->AppendMenu(MF_STRING, IDM_POSITIONS, kPositionsEntry);
    // About stays last, after its own separator.
    pSysMenu->AppendMenu(MF_SEPARATOR);
    pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
}

void CActuatorDlg::OnDefinePosition() {
    // A move in progress owns the counters.
    if (m_nWaitDepth > 0)
        return;
    CDefineDlg dlg;
    // The dialog counts actuators from 1 and m_nActuator from 0, so index 2 shows as actuator 3
    // with its current step count.
    dlg.m_nActuator = m_nActuator + 1;
    dlg.m_nSteps = m_nPos[m_nActuator];
    {
        // The scope ends before the entry is checked, so the modal state covers only the dialog
        // itself.
        const ModalScope modal;
        if (dlg.DoModal() != IDOK)
            return;
    }
    // The field takes any integer, so the number is checked here before the rig gets it as a
    // 0-based index.
    if (!IsActuatorNumber(dlg.m_nActuator)) {
        ShowMessage("The actuator is 1 ... 4.");
        return;
    }
    std::string why;
    if (!m_rig.Define(dlg.m_nActuator - 1, dlg.m_nSteps, &why))
        ShowMessage(why);
    // Refreshed whether or not Define succeeded.
    ShowPositionsOnly();
}

void CActuatorDlg::OnSysCommand(unsigned id) {
    // Windows keeps the low four bits of a system command for itself, so they are masked off;
    // IDM_DEFINE | 3 still routes here.
    if ((id & 0xFFF0) == IDM_DEFINE) {
        OnDefinePosition();
        return;
    }
    if ((id & 0xFFF0) == IDM_POSITIONS) {
        OnPositions();
        return;
    }
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        const ModalScope modal;
        CAboutBox dlgAbout;
        dlgAbout.DoModal();
        return;
    }
    // Any other command, such as close or move, gets the default handling.
    CDialog::OnSysCommand(id);
}

} // namespace steprig
