/*
 * Runs an open or save file dialog and keeps the chosen path. While it runs, a ModalScope counts
 * it as modal. A test hook answers it when one is set; otherwise the platform's RunFileDialog
 * does.
 */
#include "fw/FileDialog.h"

#include "fw/Backend.h"
#include "fw/CommandIds.h"
#include "fw/ModalState.h"

namespace steprig {

namespace {

FileDialogHook& Hook() {
    static FileDialogHook hook;
    return hook;
}

} // namespace

CFileDialog::CFileDialog(bool bOpenFileDialog, const char* defExt, const char* fileName,
                         unsigned flags, const char* filter)
    : m_call{bOpenFileDialog, defExt ? defExt : "", fileName ? fileName : "", filter ? filter : "",
             flags} {}

int CFileDialog::DoModal() {
    const ModalScope modal;
    const std::optional<std::string> path = Hook() ? Hook()(m_call) : RunFileDialog(m_call);
    // An empty path counts as a cancel, the same as no path.
    if (!path || path->empty())
        return IDCANCEL;
    m_path = *path;
    return IDOK;
}

void SetFileDialogHook(FileDialogHook hook) {
    Hook() = std::move(hook);
}

} // namespace steprig
