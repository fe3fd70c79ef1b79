// The About entry of the system menu and the routing of system commands.

#include "fw/ModalState.h"
#include "res/Resource.h"
#include "res/Resources.h"
#include "ui/AboutBox.h"
#include "ui/ActuatorDlg.h"

namespace steprig {

void CActuatorDlg::AddAboutEntry() {
    CMenu* pSysMenu = GetSystemMenu();
    if (!pSysMenu)
        return;
    const std::string strAboutMenu = LoadResourceString(IDS_ABOUTBOX);
    if (strAboutMenu.empty())
        return;
    pSysMenu->AppendMenu(MF_SEPARATOR);
    pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
}

void CActuatorDlg::OnSysCommand(unsigned id) {
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        const ModalScope modal;
        CAboutBox dlgAbout;
        dlgAbout.DoModal();
        return;
    }
    CDialog::OnSysCommand(id);
}

} // namespace steprig
