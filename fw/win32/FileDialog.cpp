#include "fw/FileDialog.h"
#include "fw/Backend.h"
#include "fw/win32/OwnerWindow.h"
#include "fw/win32/WaitState.h"
#include "fw/win32/WideText.h"

#include <windows.h>

#include <commdlg.h>

#include <vector>

namespace steprig {

namespace {

// Room for any path the dialog can hand back, long paths included.
constexpr DWORD kPathChars = 32768;

// "*.txt" becomes the list "*.txt\0*.txt\0\0": the pattern is its own
// description, so the operator sees exactly which files are listed.
std::wstring FilterList(const std::string& filter) {
    const std::wstring pattern = Wide(filter.empty() ? std::string("*.*") : filter);
    std::wstring list = pattern;
    list.push_back(L'\0');
    list += pattern;
    list.push_back(L'\0');
    return list; // c_str() adds the final terminator
}

std::wstring CurrentFolder() {
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0)
        return std::wstring();
    std::wstring folder(n, L'\0');
    folder.resize(GetCurrentDirectoryW(n, folder.data()));
    return folder;
}

} // namespace

std::optional<std::string> RunFileDialog(const FileDialogCall& call) {
    std::vector<wchar_t> path(kPathChars, L'\0');
    const std::wstring initial = Wide(call.fileName);
    if (initial.size() < path.size())
        initial.copy(path.data(), initial.size());
    const std::wstring filter = FilterList(call.filter);
    const std::wstring defExt = Wide(call.defExt);
    const std::wstring folder = CurrentFolder();

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = OwnerWindow();
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path.data();
    ofn.nMaxFile = kPathChars;
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrTitle = call.open ? L"Open" : L"Save As";
    ofn.lpstrDefExt = defExt.empty() ? nullptr : defExt.c_str();
    // The working folder holds config.txt and must stay the working folder,
    // wherever the operator browses to.
    ofn.Flags = call.flags | OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;

    const CWaitPause pause;
    // The open dialog may change the working folder whatever the flag says;
    // it is put back.
    std::wstring working(kPathChars, L'\0');
    const DWORD workingChars = GetCurrentDirectoryW(kPathChars, working.data());
    const BOOL chosen = call.open ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
    if (workingChars > 0 && workingChars < kPathChars)
        SetCurrentDirectoryW(working.c_str());
    if (!chosen || path[0] == L'\0')
        return std::nullopt;
    return Utf8(path.data());
}

} // namespace steprig
