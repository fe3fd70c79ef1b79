// The port list: the sixteen entries COM1 ... COM16, then one entry per port
// above them that the system has (Windows numbers USB adapters so). The
// stored "port" is the port index of the selected entry, so COM23 stores 22.
// Each entry shows the device it opens; the list is read anew whenever it
// opens, so that an adapter plugged in meanwhile is there without a restart.

#include "fw/DataExchange.h"
#include "link/PortNames.h"
#include "res/Resource.h"
#include "ui/ActuatorDlg.h"

#include <algorithm>

namespace steprig {

namespace {

// Until the list is first read, it holds the template's fixed entries.
int EntryOf(const std::vector<int>& indexes, int port) {
    if (indexes.empty())
        return port >= 0 && port < kPortEntries ? port : -1;
    const auto it = std::find(indexes.begin(), indexes.end(), port);
    return it == indexes.end() ? -1 : static_cast<int>(it - indexes.begin());
}

int PortAt(const std::vector<int>& indexes, int entry) {
    if (indexes.empty())
        return entry >= 0 && entry < kPortEntries ? entry : 0;
    return entry >= 0 && entry < static_cast<int>(indexes.size())
               ? indexes[static_cast<size_t>(entry)]
               : 0;
}

} // namespace

int CActuatorDlg::ShowPortList(int keep) {
    RefreshPortDevices();
    const std::vector<int> indexes = PortListIndexes();
    const int count = static_cast<int>(indexes.size());
    for (int n = 0; n < std::min(count, m_cbPort.GetCount()); ++n)
        m_cbPort.SetItemText(n, PortEntryText(indexes[static_cast<size_t>(n)]));
    while (m_cbPort.GetCount() > count)
        m_cbPort.DeleteString(m_cbPort.GetCount() - 1);
    for (int n = m_cbPort.GetCount(); n < count; ++n)
        m_cbPort.AddString(PortEntryText(indexes[static_cast<size_t>(n)]));
    m_portIndexes = indexes;
    int entry = std::max(EntryOf(m_portIndexes, keep), 0);
    CDataExchange dx(this, false);
    DDX_CBIndex(&dx, IDC_PORT, entry);
    return PortAt(m_portIndexes, entry);
}

int CActuatorDlg::SelectedPort() {
    int entry = -1;
    CDataExchange dx(this, true);
    DDX_CBIndex(&dx, IDC_PORT, entry);
    return PortAt(m_portIndexes, entry);
}

// A port the list does not offer shows the first entry.
void CActuatorDlg::ExchangePort(CDataExchange* pDX) {
    int entry = pDX->m_bSaveAndValidate ? -1 : std::max(EntryOf(m_portIndexes, m_nPort), 0);
    DDX_CBIndex(pDX, IDC_PORT, entry);
    if (pDX->m_bSaveAndValidate)
        m_nPort = PortAt(m_portIndexes, entry);
}

void CActuatorDlg::OnDropDownPort() {
    ShowPortList(SelectedPort());
}

} // namespace steprig
