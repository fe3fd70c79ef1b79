/*
 * Binds the define dialog's two edit fields to the actuator number and step count, in both
 * directions of the exchange.
 */
#include "ui/DefineDlg.h"

#include "fw/DataExchange.h"
#include "res/Resource.h"
#include "res/Resources.h"

namespace steprig {

CDefineDlg::CDefineDlg() : CDialog(DefineTemplate()) {}

void CDefineDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_DEFINE_ACTUATOR, m_nActuator);
    DDX_Text(pDX, IDC_DEFINE_STEPS, m_nSteps);
}

} // namespace steprig
