/*
 * Builds the About box from its dialog template, with no data exchange beyond the base dialog's.
 */
#include "ui/AboutBox.h"

#include "res/Resources.h"

namespace steprig {

CAboutBox::CAboutBox() : CDialog(AboutBoxTemplate()) {}

void CAboutBox::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
}

} // namespace steprig
