// The About box: icon, program name and version, the makers' notice, OK.
#pragma once

#include "fw/Dialog.h"

namespace steprig {

class CAboutBox : public CDialog {
public:
    CAboutBox();
    void DoDataExchange(CDataExchange* pDX) override;
};

} // namespace steprig
