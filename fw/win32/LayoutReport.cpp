/*
 * Writes a plain-text layout report of a shown dialog into the folder named by an environment
 * variable, and does nothing when that variable is unset or empty. Report builds the text one line
 * at a time: the window size, the client rectangle, the template size converted to pixels, then
 * one line per numbered control that has a window. Every position is given relative to the
 * window's top-left corner. WriteLayoutReport writes the text to a ".tmp" file and then moves it
 * over the final name.
 */
#include "fw/win32/LayoutReport.h"

#include "fw/win32/WideText.h"

#include <cstdio>
#include <string>

namespace steprig {

namespace {

constexpr wchar_t kLayoutDirVariable[] = L"STEPRIG_LAYOUT_DIR";

std::wstring LayoutDir() {
    // The first call returns the size needed, terminator included. The second returns the
    // characters copied without the terminator. So for a 4-character value n is 5 and got is 4; if
    // got is not below n, the result is empty.
    const DWORD n = GetEnvironmentVariableW(kLayoutDirVariable, nullptr, 0);
    if (n == 0)
        return std::wstring();
    std::wstring dir(n, L'\0');
    const DWORD got = GetEnvironmentVariableW(kLayoutDirVariable, dir.data(), n);
    dir.resize(got < n ? got : 0);
    return dir;
}

std::string Line(const char* name, const RECT& r, const POINT& origin) {
    char buffer[96];
    // With the window at (100,50), a control spanning 110,80 to 190,100 prints "7 10 30 80 20" for
    // id 7.
    std::snprintf(buffer, sizeof buffer, "%s %ld %ld %ld %ld\n", name, r.left - origin.x,
                  r.top - origin.y, r.right - r.left, r.bottom - r.top);
    return buffer;
}

std::string Size(const char* name, long w, long h) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s %ld %ld\n", name, w, h);
    return buffer;
}

std::string Report(HWND hWnd, const DialogTemplate& t) {
    RECT window{};
    GetWindowRect(hWnd, &window);
    const POINT origin{window.left, window.top};
    std::string out = Size("window", window.right - window.left, window.bottom - window.top);

    RECT client{};
    GetClientRect(hWnd, &client);
    // Moves the client rectangle to screen coordinates, so it can be made relative to the window
    // origin like the controls.
    MapWindowPoints(hWnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    out += Line("client", client, origin);

    RECT units{0, 0, t.w, t.h};
    MapDialogRect(hWnd, &units);
    out += Size("template", units.right, units.bottom);

    for (const ControlTemplate& c : t.controls) {
        // Controls without a number, or whose window cannot be found or measured, get no line.
        HWND ctl = c.id == kNoId ? nullptr : GetDlgItem(hWnd, c.id);
        RECT r{};
        if (!ctl || !GetWindowRect(ctl, &r))
            continue;
        out += Line(std::to_string(c.id).c_str(), r, origin);
    }
    return out;
}

bool WriteWhole(const std::wstring& path, const std::string& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
    // A partial write counts as a failure.
    return ok && written == bytes.size();
}

} // namespace

void WriteLayoutReport(HWND hWnd, const DialogTemplate& t) {
    const std::wstring dir = LayoutDir();
    if (dir.empty() || !hWnd)
        return;
    const std::wstring path = dir + L"\\dialog-" + std::to_wstring(t.id) + L".txt";
    const std::wstring temp = path + L".tmp";
    // A failed write or move deletes the temporary file.
    if (!WriteWhole(temp, Report(hWnd, t)) ||
        !MoveFileExW(temp.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        DeleteFileW(temp.c_str());
}

} // namespace steprig
