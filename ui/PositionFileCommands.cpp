// "Save" and "Read": the file dialogs, then the position-file commands.

#include "fw/FileDialog.h"
#include "motion/PositionCommands.h"
#include "ui/ActuatorDlg.h"

namespace steprig {

namespace {

constexpr char kExtension[] = "txt";
constexpr char kInitialName[] = "*.txt";
constexpr char kFilter[] = "*.txt";

} // namespace

void CActuatorDlg::OnSavePositions() {
    CFileDialog dlg(false, kExtension, kInitialName, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                    kFilter);
    if (dlg.DoModal() != IDOK)
        return;
    SavePositions(dlg.GetPathName(), m_table, *this);
}

void CActuatorDlg::OnReadPositions() {
    CFileDialog dlg(true, kExtension, kInitialName, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, kFilter);
    if (dlg.DoModal() != IDOK)
        return;
    if (ReadPositions(dlg.GetPathName(), m_table, m_motion, m_link, *this, m_nSpeed))
        RefreshPositions();
    ShowConnectionState();
}

} // namespace steprig
