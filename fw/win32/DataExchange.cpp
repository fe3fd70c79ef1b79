/*
 * Moves values between a dialog's Win32 controls and variables, in the direction that
 * pDX->m_bSaveAndValidate gives: true reads controls into the values, false writes the values into
 * the controls. Every DDX_ call does nothing once pDX->Stopped() is true, or when there is no
 * window or control. Numbers go through the NumberText format and parse functions. Text that does
 * not parse leaves the variable unchanged and calls pDX->Fail with the field's id.
 */
#include "fw/DataExchange.h"

#include "fw/Dialog.h"
#include "fw/NumberText.h"
#include "fw/win32/DialogWindow.h"
#include "fw/win32/WideText.h"

#include <commctrl.h>

#include <algorithm>

namespace steprig {

namespace {

HWND Find(CDataExchange* pDX, int id) {
    if (pDX->Stopped() || !pDX->m_pDlgWnd->Window())
        return nullptr;
    return pDX->m_pDlgWnd->Window()->Control(id);
}

// The field is read as wide text and returned as UTF-8. The buffer is sized for the terminator and
// then cut to the count copied.
std::string FieldText(HWND edit) {
    const int n = GetWindowTextLengthW(edit);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    const int got = GetWindowTextW(edit, text.data(), n + 1);
    text.resize(static_cast<size_t>(std::max(got, 0)));
    return Utf8(text);
}

// Puts text into a field showing its start, as a narrow field shows "-180deg"
// rather than its last characters.
void PutFieldText(HWND edit, const std::string& text) {
    SetWindowTextW(edit, Wide(text).c_str());
    SendMessageW(edit, EM_SETSEL, 0, 0);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

} // namespace

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
    HWND edit = Find(pDX, id);
    if (!edit)
        return;
    if (pDX->m_bSaveAndValidate)
        value = FieldText(edit);
    else
        PutFieldText(edit, value);
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
    HWND edit = Find(pDX, id);
    if (!edit)
        return;
    if (!pDX->m_bSaveAndValidate) {
        PutFieldText(edit, FormatIntField(value));
        return;
    }
    // On failure, value keeps what it held before the exchange, so a caller sees no half-parsed
    // number.
    if (const auto v = ParseIntField(FieldText(edit)))
        value = *v;
    else
        pDX->Fail(id, kNotAnInteger);
}

void DDX_Text(CDataExchange* pDX, int id, double& value) {
    HWND edit = Find(pDX, id);
    if (!edit)
        return;
    if (!pDX->m_bSaveAndValidate) {
        PutFieldText(edit, FormatDoubleField(value));
        return;
    }
    if (const auto v = ParseDoubleField(FieldText(edit)))
        value = *v;
    else
        pDX->Fail(id, kNotANumber);
}

// The group is the template's: radio buttons only, from one that starts a
// group to the next such one.
void DDX_Radio(CDataExchange* pDX, int id, int& value) {
    // The stop and window checks are made here directly, because the buttons are found through the
    // group rather than through one control.
    if (pDX->Stopped() || !pDX->m_pDlgWnd->Window())
        return;
    CDialogWindow* wnd = pDX->m_pDlgWnd->Window();
    const std::vector<int> group = wnd->RadioGroup(id);
    if (pDX->m_bSaveAndValidate) {
        // Stays -1 when no button is checked, or when id belongs to no group because RadioGroup
        // then returns an empty list. Otherwise it becomes the index of the first checked button.
        value = -1;
        for (size_t i = 0; i < group.size(); ++i)
            if (SendMessageW(wnd->Control(group[i]), BM_GETCHECK, 0, 0) == BST_CHECKED) {
                value = static_cast<int>(i);
                break;
            }
        return;
    }
    // Every button in the group is set, so a value outside it, such as -1, leaves none checked.
    for (size_t i = 0; i < group.size(); ++i)
        SendMessageW(wnd->Control(group[i]), BM_SETCHECK,
                     static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The trackbar's range is its own (0 ... 100 unless set); a value beyond it
// shows at the nearer end.
void DDX_Slider(CDataExchange* pDX, int id, int& value) {
    HWND bar = Find(pDX, id);
    if (!bar)
        return;
    if (pDX->m_bSaveAndValidate) {
        value = static_cast<int>(SendMessageW(bar, TBM_GETPOS, 0, 0));
        return;
    }
    const int lo = static_cast<int>(SendMessageW(bar, TBM_GETRANGEMIN, 0, 0));
    const int hi = static_cast<int>(SendMessageW(bar, TBM_GETRANGEMAX, 0, 0));
    // std::max(lo, hi) keeps the bounds ordered should the maximum lie below the minimum, as
    // std::clamp requires. With the default 0..100, a value of 250 shows as 100.
    SendMessageW(bar, TBM_SETPOS, TRUE, std::clamp(value, lo, std::max(lo, hi)));
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& value) {
    HWND combo = Find(pDX, id);
    if (!combo)
        return;
    if (pDX->m_bSaveAndValidate) {
        const LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        // CB_ERR means nothing is selected and is stored as -1.
        value = selected == CB_ERR ? -1 : static_cast<int>(selected);
        return;
    }
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    // An out-of-range value, such as 5 in a three-item list, clears the selection rather than
    // leaving an earlier one showing.
    SendMessageW(combo, CB_SETCURSEL, value >= 0 && value < count ? value : -1, 0);
}

} // namespace steprig
