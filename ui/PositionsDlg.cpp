#include "ui/PositionsDlg.h"

#include "fw/DataExchange.h"
#include "res/Resource.h"
#include "res/Resources.h"

namespace steprig {

CPositionsDlg::CPositionsDlg() : CDialog(PositionsTemplate()) {}

bool CPositionsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The items come after the first exchange bound the list; the second
    // shows the selection among them.
    for (const std::string& e : m_entries)
        m_cbList.AddString(e);
    UpdateData(false);
    return true;
}

void CPositionsDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_POSITIONS_LIST, m_cbList);
    DDX_CBIndex(pDX, IDC_POSITIONS_LIST, m_nEntry);
    DDX_Text(pDX, IDC_POSITIONS_NAME, m_strName);
    DDX_Text(pDX, IDC_POSITIONS_ORDER, m_strOrder);
    DDX_Radio(pDX, IDC_POSITIONS_GO, m_nAction);
}

} // namespace steprig
