// The dialog of the rig's named positions: the list with each position in
// its units, a name and an order, and the action OK carries out (Go, Add,
// Rename, Delete). The window does the action once the dialog has closed.
#pragma once

#include "fw/Controls.h"
#include "fw/Dialog.h"

#include <string>
#include <vector>

namespace steprig {

class CPositionsDlg : public CDialog {
public:
    enum Action { kGo = 0, kAdd = 1, kRename = 2, kDelete = 3 };

    CPositionsDlg();
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // The list's lines as shown, one an entry.
    std::vector<std::string> m_entries;
    int m_nEntry = 0; // index into m_entries, -1 for none
    std::string m_strName;
    std::string m_strOrder;
    int m_nAction = kGo;

private:
    CComboBox m_cbList;
};

} // namespace steprig
