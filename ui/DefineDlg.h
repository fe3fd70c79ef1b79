// The dialog that says where one actuator stands now: its number and the
// position in steps. Nothing is sent; the window records what it is told.
#pragma once

#include "fw/Dialog.h"

namespace steprig {

class CDefineDlg : public CDialog {
public:
    CDefineDlg();
    void DoDataExchange(CDataExchange* pDX) override;

    int m_nActuator = 1; // 1 ... 4
    int m_nSteps = 0;
};

} // namespace steprig
