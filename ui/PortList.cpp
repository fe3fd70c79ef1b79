// The port list: sixteen entries whose selected index is the stored "port",
// each showing the device it opens, read anew whenever the list opens so
// that an adapter plugged in meanwhile is there without a restart.

#include "link/PortNames.h"
#include "ui/ActuatorDlg.h"

namespace steprig {

void CActuatorDlg::ShowPortList() {
    RefreshPortDevices();
    for (int n = 0; n < m_cbPort.GetCount(); ++n)
        m_cbPort.SetItemText(n, PortEntryText(n));
}

void CActuatorDlg::OnDropDownPort() {
    ShowPortList();
}

} // namespace steprig
