/*
 * Reads and writes a dialog's Win32 controls by id: edit text as UTF-8, the checked index in a
 * radio group, a trackbar position and a combo box selection. Each call finds the control afresh
 * through the dialog's CDialogWindow. With no window or control, getters return nullopt and
 * setters do nothing.
 */
#include "fw/ControlAccess.h"

#include "fw/Dialog.h"
#include "fw/win32/DialogWindow.h"
#include "fw/win32/WideText.h"

#include <commctrl.h>

#include <algorithm>

namespace steprig {

namespace {

HWND Find(CDialog& dlg, int id) {
    return dlg.Window() ? dlg.Window()->Control(id) : nullptr;
}

// The buffer has room for the terminator GetWindowTextW writes. It is then cut to the count
// actually copied, or to empty when that count is 0 or less. For example, "12.5" gives n 4, a
// buffer of 5, got 4, and a result of length 4.
std::wstring TextOf(HWND edit) {
    const int n = GetWindowTextLengthW(edit);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    const int got = GetWindowTextW(edit, text.data(), n + 1);
    text.resize(static_cast<size_t>(std::max(got, 0)));
    return text;
}

} // namespace

std::optional<std::string> GetFieldText(CDialog& dlg, int id) {
    HWND edit = Find(dlg, id);
    if (!edit)
        return std::nullopt;
    return Utf8(TextOf(edit));
}

// An edit that already shows the text keeps its selection and caret: the
// dialog selects a field's text as the keyboard enters it, and typing must
// replace it.
void PutFieldText(CDialog& dlg, int id, const std::string& text) {
    HWND edit = Find(dlg, id);
    if (!edit)
        return;
    const std::wstring shown = Wide(text);
    if (TextOf(edit) == shown)
        return;
    SetWindowTextW(edit, shown.c_str());
    // The caret goes to position 0 and is scrolled into view, so a narrow field shows the start of
    // the new text.
    SendMessageW(edit, EM_SETSEL, 0, 0);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

// The group is the template's: radio buttons only, from one that starts a
// group to the next such one.
std::optional<int> GetCheckedRadio(CDialog& dlg, int id) {
    CDialogWindow* wnd = dlg.Window();
    if (!wnd || !wnd->Handle())
        return std::nullopt;
    // The result is an index within the group, not a control id. It is -1 when no button is
    // checked, and also when id is in no group, because RadioGroup then returns an empty list.
    const std::vector<int> group = wnd->RadioGroup(id);
    for (size_t i = 0; i < group.size(); ++i)
        if (SendMessageW(wnd->Control(group[i]), BM_GETCHECK, 0, 0) == BST_CHECKED)
            return static_cast<int>(i);
    return -1;
}

void CheckRadio(CDialog& dlg, int id, int index) {
    CDialogWindow* wnd = dlg.Window();
    if (!wnd || !wnd->Handle())
        return;
    const std::vector<int> group = wnd->RadioGroup(id);
    // Every button in the group is set, so an index outside it, such as -1, clears them all.
    for (size_t i = 0; i < group.size(); ++i)
        SendMessageW(wnd->Control(group[i]), BM_SETCHECK,
                     static_cast<int>(i) == index ? BST_CHECKED : BST_UNCHECKED, 0);
}

std::optional<int> GetSliderPos(CDialog& dlg, int id) {
    HWND bar = Find(dlg, id);
    if (!bar)
        return std::nullopt;
    return static_cast<int>(SendMessageW(bar, TBM_GETPOS, 0, 0));
}

// The trackbar's range is its own (0 ... 100 unless set).
void SetSliderPos(CDialog& dlg, int id, int pos) {
    HWND bar = Find(dlg, id);
    if (!bar)
        return;
    const int lo = static_cast<int>(SendMessageW(bar, TBM_GETRANGEMIN, 0, 0));
    const int hi = static_cast<int>(SendMessageW(bar, TBM_GETRANGEMAX, 0, 0));
    // std::max(lo, hi) keeps clamp's bounds ordered. With 0..100, a pos of 150 shows as 100 and -5
    // as 0.
    SendMessageW(bar, TBM_SETPOS, TRUE, std::clamp(pos, lo, std::max(lo, hi)));
}

std::optional<int> GetListIndex(CDialog& dlg, int id) {
    HWND combo = Find(dlg, id);
    if (!combo)
        return std::nullopt;
    const LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    return selected == CB_ERR ? -1 : static_cast<int>(selected);
}

void SetListIndex(CDialog& dlg, int id, int index) {
    HWND combo = Find(dlg, id);
    if (!combo)
        return;
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    // An index outside 0..count-1 is sent as -1, which clears the selection. For example, index 3
    // in a two-item list leaves nothing selected.
    SendMessageW(combo, CB_SETCURSEL, index >= 0 && index < count ? index : -1, 0);
}

} // namespace steprig
