/*
 * Serialises a DialogTemplate into the WORDs of an extended in-memory dialog template: a header
 * with style, size, caption and font, then one item per control with its style, position, id,
 * class and title. CTemplateWriter accumulates the words. The style functions turn each control's
 * kind and flag bits into Win32 window, button, edit, static, combo box and trackbar styles, and
 * WriteClass and WriteTitle choose each control's class and initial text. Every call builds a
 * fresh template.
 */
#include "fw/win32/DialogTemplateBuilder.h"

#include "fw/win32/WideText.h"

#include <commctrl.h>

#include <cstdlib>

namespace steprig {

namespace {

// 0xFFFF ahead of a WORD marks an ordinal in place of a string, used here for class atoms and icon
// resource numbers.
constexpr WORD kOrdinal = 0xFFFF;
constexpr WORD kFontWeight = FW_NORMAL;

// Appends WORDs to a template; items start on DWORD boundaries.
class CTemplateWriter {
public:
    void Word(WORD w) { m_words.push_back(w); }
    // The low word goes first, giving the DWORD's in-memory layout on little-endian Windows.
    void Dword(DWORD d) {
        Word(LOWORD(d));
        Word(HIWORD(d));
    }
    // Going through short keeps a negative value's two's-complement bits; for example, -4 is
    // written as 0xFFFC.
    void Short(int v) { Word(static_cast<WORD>(static_cast<short>(v))); }
    // Each 16-bit wchar_t becomes one WORD, followed by a terminating zero.
    void Text(const std::wstring& s) {
        for (wchar_t c : s)
            Word(static_cast<WORD>(c));
        Word(0);
    }
    void Ordinal(WORD n) {
        Word(kOrdinal);
        Word(n);
    }
    void AlignDword() {
        // The vector holds WORDs, so an odd count means the next item would start 2 bytes past a
        // DWORD boundary. One zero word pads it to 4.
        if (m_words.size() % 2)
            Word(0);
    }
    // The words are moved out rather than copied.
    std::vector<WORD> Take() { return std::move(m_words); }

private:
    std::vector<WORD> m_words;
};

DWORD EditStyle(unsigned style) {
    // Every edit is bordered, is a tab stop and scrolls horizontally, so text longer than the
    // field can still be typed.
    DWORD s = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    if (style & kReadOnly)
        s |= ES_READONLY;
    // Centre takes precedence when both alignment flags are set.
    if (style & kAlignCentre)
        s |= ES_CENTER;
    else if (style & kAlignRight)
        s |= ES_RIGHT;
    return s;
}

DWORD RadioStyle(unsigned style) {
    DWORD s = BS_AUTORADIOBUTTON;
    // The first button of a group takes the group's tab stop.
    if (style & kGroup)
        s |= WS_GROUP | WS_TABSTOP;
    if (style & kPushLike)
        s |= BS_PUSHLIKE;
    return s;
}

DWORD StaticStyle(unsigned style) {
    // Every label starts a new dialog-manager group.
    DWORD s = WS_GROUP;
    if (style & kAlignCentre)
        s |= SS_CENTER;
    else if (style & kAlignRight)
        s |= SS_RIGHT;
    else
        s |= SS_LEFT;
    // With SS_NOPREFIX, an ampersand shows as itself instead of underlining the next character.
    if (style & kNoPrefix)
        s |= SS_NOPREFIX;
    return s;
}

DWORD KindStyle(const ControlTemplate& c) {
    switch (c.kind) {
    case ControlKind::GroupBox:
        // A group box takes only the centre flag here. The disabled, scroll and group flags come
        // from ControlStyle.
        return BS_GROUPBOX | ((c.style & kAlignCentre) ? BS_CENTER : 0);
    case ControlKind::Edit:
        return EditStyle(c.style);
    case ControlKind::Trackbar:
        // Without ticks, a thumb pointing both ways is drawn as a rectangle.
        return WS_TABSTOP | TBS_BOTH | ((c.style & kNoTicks) ? TBS_NOTICKS : 0);
    case ControlKind::Radio:
        return RadioStyle(c.style);
    case ControlKind::PushButton:
        return WS_TABSTOP | BS_PUSHBUTTON;
    case ControlKind::DefPushButton:
        return WS_TABSTOP | BS_DEFPUSHBUTTON;
    case ControlKind::Static:
        return StaticStyle(c.style);
    case ControlKind::ComboBox:
        // Drawn by the dialog, so that the closed box never shows a cut label.
        return WS_TABSTOP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
    case ControlKind::Icon:
        return SS_ICON;
    }
    // This is reached only for a kind value outside the enumerators.
    return 0;
}

void WriteClass(CTemplateWriter& w, ControlKind kind) {
    switch (kind) {
    case ControlKind::GroupBox:
    case ControlKind::Radio:
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
        // Predefined classes are given by atom. The trackbar's class is written by its name
        // string.
        w.Ordinal(kButtonAtom);
        return;
    case ControlKind::Edit:
        w.Ordinal(kEditAtom);
        return;
    case ControlKind::Static:
    case ControlKind::Icon:
        w.Ordinal(kStaticAtom);
        return;
    case ControlKind::ComboBox:
        w.Ordinal(kComboBoxAtom);
        return;
    case ControlKind::Trackbar:
        w.Text(TRACKBAR_CLASSW);
        return;
    }
}

// An icon's title names its image: the resource number where the path is
// "#<n>". Edits, trackbars and lists start empty.
void WriteTitle(CTemplateWriter& w, const ControlTemplate& c) {
    // A null text is treated as empty.
    const std::string text = c.text ? c.text : "";
    switch (c.kind) {
    case ControlKind::Icon:
        // "#<n>" becomes ordinal n; any other text is written as a name. For example, "#12" gives
        // 0xFFFF 12.
        if (const int n = IconResourceNumber(text))
            w.Ordinal(static_cast<WORD>(n));
        else
            w.Text(Wide(text));
        return;
    case ControlKind::Edit:
    case ControlKind::Trackbar:
    case ControlKind::ComboBox:
        w.Text(std::wstring());
        return;
    default:
        w.Text(Wide(text));
        return;
    }
}

void WriteControl(CTemplateWriter& w, const ControlTemplate& c) {
    // Each item starts on a DWORD boundary. Its fields follow the extended item layout: help id,
    // extended style, style, x, y, cx, cy, a DWORD id, class, title, and the size of the creation
    // data.
    w.AlignDword();
    w.Dword(0); // help id
    w.Dword(0); // extended style
    w.Dword(ControlStyle(c));
    w.Short(c.x);
    w.Short(c.y);
    w.Short(c.w);
    w.Short(c.h);
    w.Dword(static_cast<DWORD>(c.id));
    WriteClass(w, c.kind);
    WriteTitle(w, c);
    // This is a creation-data size of zero.
    w.Word(0); // no creation data
}

} // namespace

DWORD DialogStyle() {
    return DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
}

DWORD ControlStyle(const ControlTemplate& c) {
    DWORD s = WS_CHILD | WS_VISIBLE | KindStyle(c);
    if (c.style & kDisabled)
        s |= WS_DISABLED;
    if (c.style & kVScroll)
        s |= WS_VSCROLL;
    // Radio buttons already got WS_GROUP, together with their tab stop, from RadioStyle.
    if (c.kind != ControlKind::Radio && (c.style & kGroup))
        s |= WS_GROUP;
    return s;
}

int IconResourceNumber(const std::string& path) {
    // The path needs '#' followed by at least one more character.
    if (path.size() < 2 || path[0] != '#')
        return 0;
    char* end = nullptr;
    const long n = std::strtol(path.c_str() + 1, &end, 10);
    // strtol must consume the whole rest and yield 1..65535, the range of a WORD ordinal. "#0",
    // "#12a" and "#70000" all give 0.
    return (*end == '\0' && n > 0 && n < 0x10000) ? static_cast<int>(n) : 0;
}

std::vector<WORD> BuildDialogTemplate(const DialogTemplate& t) {
    CTemplateWriter w;
    w.Word(1);      // version
    w.Word(0xFFFF); // extended template
    w.Dword(0);     // help id
    w.Dword(0);     // extended style
    w.Dword(DialogStyle());
    // The control count is written as a WORD. The position is 0,0 because the window is placed by
    // Centre after creation.
    w.Word(static_cast<WORD>(t.controls.size()));
    w.Short(0);
    w.Short(0);
    w.Short(t.w);
    w.Short(t.h);
    w.Word(0); // no menu
    w.Word(0); // the dialog class
    w.Text(Wide(t.caption ? t.caption : ""));
    // DS_SHELLFONT includes DS_SETFONT, so the dialog manager expects the point size, weight,
    // italic and charset words and the face name here.
    w.Word(static_cast<WORD>(t.pointSize));
    w.Word(kFontWeight);
    w.Word(MAKEWORD(FALSE, DEFAULT_CHARSET)); // not italic; the default character set
    w.Text(kDialogFontFace);
    for (const ControlTemplate& c : t.controls)
        WriteControl(w, c);
    return w.Take();
}

} // namespace steprig
