// "Save" and "Read": the file dialogs, then the position-file commands.

#include "fw/FileDialog.h"
#include "ui/ActuatorDlg.h"

#include <memory>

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
    m_rig.SavePositions(dlg.GetPathName());
    // An accepted doubt is no longer marked.
    ShowPositionsOnly();
}

void CActuatorDlg::OnReadPositions() {
    CFileDialog dlg(true, kExtension, kInitialName, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, kFilter);
    if (dlg.DoModal() != IDOK)
        return;
    // The display changes once the question was asked, whatever the answer.
    auto r = std::make_shared<MoveResult>();
    const std::string path = dlg.GetPathName();
    const int speed = m_nSpeed;
    RunOnEngine([this, r, path, speed] { *r = m_rig.ReadPositions(path, speed); },
                [this, r] {
                    if (r->end != MoveEnd::Refused || r->refusal == Refusal::Declined) {
                        AskAfterGiveUp();
                        RefreshPositions();
                    }
                    ShowConnectionState();
                });
}

} // namespace steprig
