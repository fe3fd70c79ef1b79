// The standard open and save file dialogs. Tests answer them through the
// hook instead of a window.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace steprig {

// The Windows values; where <windows.h> came first its macros stand for them.
enum FileDialogFlags : unsigned {
#ifndef OFN_OVERWRITEPROMPT
    OFN_OVERWRITEPROMPT = 0x2, // ask before replacing an existing file
#endif
#ifndef OFN_HIDEREADONLY
    OFN_HIDEREADONLY = 0x4, // no read-only check box (there is none here)
#endif
#ifndef OFN_FILEMUSTEXIST
    OFN_FILEMUSTEXIST = 0x1000,
#endif
};

struct FileDialogCall {
    bool open; // true: open an existing file; false: save
    std::string defExt, fileName, filter;
    unsigned flags;
};

class CFileDialog {
public:
    // defExt without a dot ("txt"); fileName the initial name ("*.txt");
    // filter a pattern ("*.txt").
    CFileDialog(bool bOpenFileDialog, const char* defExt, const char* fileName, unsigned flags,
                const char* filter);

    // IDOK with a chosen path, IDCANCEL when the operator cancelled.
    int DoModal();
    std::string GetPathName() const { return m_path; }

private:
    FileDialogCall m_call;
    std::string m_path;
};

// While set, file dialogs are not shown: the hook gets each one and returns
// the chosen path, or nothing for a cancel.
using FileDialogHook = std::function<std::optional<std::string>(const FileDialogCall&)>;
void SetFileDialogHook(FileDialogHook hook);

} // namespace steprig
