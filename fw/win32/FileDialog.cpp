// Placeholder until the Win32 file dialogs are written.
#include "fw/FileDialog.h"

#include "fw/CommandIds.h"

namespace steprig {

CFileDialog::CFileDialog(bool bOpenFileDialog, const char* defExt, const char* fileName,
                         unsigned flags, const char* filter)
    : m_call{bOpenFileDialog, defExt ? defExt : "", fileName ? fileName : "", filter ? filter : "",
             flags} {}
int CFileDialog::DoModal() {
    return IDCANCEL;
}
void SetFileDialogHook(FileDialogHook) {}

} // namespace steprig
