// The in-memory dialog templates, read back: the dialog's caption, size and
// font, and each control's class, number, rectangle and the style bits the
// window's behaviour rests on.

#include "TemplateReader.h"

#include "fw/win32/DialogTemplateBuilder.h"
#include "res/Resource.h"
#include "res/Resources.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace steprig {
namespace {

using test::ReadControl;
using test::ReadDialogTemplate;
using test::ReadTemplate;

// Builds the words and reads them back; the reader throws if they end early, and the size check
// catches words left over after the last control.
ReadTemplate Built(const DialogTemplate& t) {
    const std::vector<WORD> words = BuildDialogTemplate(t);
    ReadTemplate read = ReadDialogTemplate(words);
    EXPECT_EQ(read.sizeWords, words.size()) << "bytes left after the last control";
    return read;
}

// Returns the first control whose number matches, or null; the id is compared as the DWORD the
// extended item stores.
const ReadControl* ById(const ReadTemplate& t, int id) {
    for (const ReadControl& c : t.controls)
        if (c.id == static_cast<DWORD>(id))
            return &c;
    return nullptr;
}

// Only titles stored as strings can match; an ordinal title, such as an icon's resource number,
// never does.
const ReadControl* ByTitle(const ReadTemplate& t, const wchar_t* title) {
    for (const ReadControl& c : t.controls)
        if (c.title.ordinal < 0 && c.title.text == title)
            return &c;
    return nullptr;
}

TEST(DialogTemplate, BothDialogsHaveTheirCaptionSizeFontAndFrame) {
    struct Case {
        const DialogTemplate& source;
        const wchar_t* caption;
        int w, h;
    };
    const Case cases[] = {
        {MainDialogTemplate(), L"Steprig", 484, 263},
        {AboutBoxTemplate(), L"About Steprig", 235, 55},
    };
    for (const Case& c : cases) {
        // The dialog's id labels each failure so the two cases can be told apart.
        SCOPED_TRACE(c.source.id);
        const ReadTemplate t = Built(c.source);
        // Version 1 with signature 0xFFFF is what marks an extended template (DLGTEMPLATEEX)
        // rather than a plain one.
        EXPECT_EQ(t.version, 1);
        EXPECT_EQ(t.signature, 0xFFFF);
        EXPECT_EQ(t.caption, c.caption);
        EXPECT_EQ(t.w, c.w);
        EXPECT_EQ(t.h, c.h);
        // The reader fills face and size only when DS_SETFONT or DS_SHELLFONT is set, so these two
        // checks also confirm that the font block was written.
        EXPECT_EQ(t.face, L"MS Shell Dlg");
        EXPECT_EQ(t.pointSize, 8);
        const DWORD frame =
            DS_SETFONT | DS_FIXEDSYS | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
        EXPECT_EQ(t.style & frame, frame);
        // Either bit would make the dialog a child window or let it be resized; both must be
        // clear.
        EXPECT_EQ(t.style & (WS_CHILD | WS_THICKFRAME), 0u);
    }
}

TEST(DialogTemplate, EveryControlKeepsItsNumberRectangleAndOrder) {
    for (const DialogTemplate* source : {&MainDialogTemplate(), &AboutBoxTemplate()}) {
        SCOPED_TRACE(source->id);
        const ReadTemplate t = Built(*source);
        // ASSERT rather than EXPECT: the loop below indexes both lists by the same position.
        ASSERT_EQ(t.controls.size(), source->controls.size());
        for (size_t i = 0; i < t.controls.size(); ++i) {
            const ReadControl& c = t.controls[i];
            const ControlTemplate& s = source->controls[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(c.offsetWords % 2, 0u) << "item not DWORD-aligned";
            EXPECT_EQ(c.id, static_cast<DWORD>(s.id));
            EXPECT_EQ(c.x, s.x);
            EXPECT_EQ(c.y, s.y);
            EXPECT_EQ(c.w, s.w);
            EXPECT_EQ(c.h, s.h);
            // Every item must be a visible child, or it would not be shown inside the dialog.
            EXPECT_EQ(c.style & (WS_CHILD | WS_VISIBLE), DWORD(WS_CHILD | WS_VISIBLE));
        }
    }
}

// A class as a resource compiler writes it: the atom of a predefined class,
// or the name of a registered one.
struct ClassOf {
    int atom;            // -1: by name
    const wchar_t* name; // for a class by name
};
constexpr ClassOf kButton{kButtonAtom, nullptr};
constexpr ClassOf kEdit{kEditAtom, nullptr};
constexpr ClassOf kStatic{kStaticAtom, nullptr};
constexpr ClassOf kComboBox{kComboBoxAtom, nullptr};
// The trackbar is a registered common-control class, written by name, so its ordinal stays -1 and
// the name is compared as well.
constexpr ClassOf kTrackbar{-1, TRACKBAR_CLASSW};

// One control's expectations: found by number or by title, then checked for its class, its type
// under the mask, and the bits that must be set and clear.
struct StyleCase {
    const char* what;
    int id;               // kNoId: found by title
    const wchar_t* title; // for controls without a number
    ClassOf cls;
    DWORD typeMask; // the low bits that hold the control's type
    DWORD type;
    DWORD set;   // bits that must be set
    DWORD clear; // bits that must be clear
};

void CheckStyle(const ReadTemplate& t, const StyleCase& s) {
    SCOPED_TRACE(s.what);
    // kNoId selects the title lookup, for group boxes and labels that carry no number of their
    // own.
    const ReadControl* c = s.id == kNoId ? ByTitle(t, s.title) : ById(t, s.id);
    // ASSERT returns from this helper only, so the remaining cases still run.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->windowClass.ordinal, s.cls.atom);
    if (s.cls.name) {
        EXPECT_EQ(c->windowClass.text, s.cls.name);
    }
    // A mask of kNone makes this check always pass; edits and trackbars are judged by their set
    // and clear bits alone.
    EXPECT_EQ(c->style & s.typeMask, s.type);
    EXPECT_EQ(c->style & s.set, s.set);
    EXPECT_EQ(c->style & s.clear, 0u);
}

// Button types are values, not flags: BS_PUSHBUTTON is 0, so only an equality under BS_TYPEMASK
// tells it from BS_DEFPUSHBUTTON (1).
constexpr DWORD kBtn = BS_TYPEMASK;
constexpr DWORD kNone = 0;

TEST(DialogTemplate, MainWindowControlsHaveTheirClassAndStyle) {
    // The combo box uses mask 0x3 because its low two bits hold the simple, drop-down or
    // drop-down-list choice. WS_GROUP on a radio button starts a new group, so the buttons that
    // follow must lack it, and so must an edit placed between them, or it would split the group.
    const StyleCase cases[] = {
        {"name: read-only, centred", 1001, nullptr, kEdit, kNone, 0,
         ES_READONLY | ES_CENTER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, ES_RIGHT},
        {"lower range end: left-aligned", 1002, nullptr, kEdit, kNone, 0,
         ES_READONLY | ES_AUTOHSCROLL, ES_CENTER | ES_RIGHT},
        {"upper range end: right-aligned", 1003, nullptr, kEdit, kNone, 0,
         ES_READONLY | ES_RIGHT | ES_AUTOHSCROLL, ES_CENTER},
        {"amount in units: editable", 1009, nullptr, kEdit, kNone, 0,
         ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, ES_READONLY | WS_DISABLED},
        {"bar: disabled, no ticks, rectangular thumb", 1000, nullptr, kTrackbar, kNone, 0,
         TBS_NOTICKS | TBS_BOTH | WS_DISABLED, TBS_VERT | TBS_AUTOTICKS},
        {"speed slider: enabled", 1035, nullptr, kTrackbar, kNone, 0,
         TBS_NOTICKS | TBS_BOTH | WS_TABSTOP, WS_DISABLED | TBS_VERT},
        {"unit: starts a group", 1008, nullptr, kButton, kBtn, BS_AUTORADIOBUTTON,
         WS_GROUP | WS_TABSTOP, BS_PUSHLIKE},
        {"step: in unit's group", 1036, nullptr, kButton, kBtn, BS_AUTORADIOBUTTON, 0,
         WS_GROUP | WS_TABSTOP | BS_PUSHLIKE},
        {"edits between radio buttons stay in their group", 1037, nullptr, kEdit, kNone, 0, 0,
         WS_GROUP},
        {"Absolute: push-like, starts a group", 1046, nullptr, kButton, kBtn, BS_AUTORADIOBUTTON,
         WS_GROUP | WS_TABSTOP | BS_PUSHLIKE, 0},
        {"Incremental: push-like", 1047, nullptr, kButton, kBtn, BS_AUTORADIOBUTTON, BS_PUSHLIKE,
         WS_GROUP},
        {"#1: push-like, starts a group", 1010, nullptr, kButton, kBtn, BS_AUTORADIOBUTTON,
         WS_GROUP | BS_PUSHLIKE, 0},
        {"#4: push-like", 1040, nullptr, kButton, kBtn, BS_AUTORADIOBUTTON, BS_PUSHLIKE, WS_GROUP},
        {"GO", 1011, nullptr, kButton, kBtn, BS_PUSHBUTTON, WS_TABSTOP, WS_DISABLED},
        {"EXIT: the default button", IDOK, nullptr, kButton, kBtn, BS_DEFPUSHBUTTON, WS_TABSTOP, 0},
        {"port list: drop-down list with a scroll bar, drawn by the dialog", 1013, nullptr,
         kComboBox, 0x3, CBS_DROPDOWNLIST,
         WS_VSCROLL | WS_TABSTOP | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, CBS_SORT},
        {"panel group box: title centred", kNoId, L"Actuator #1", kButton, kBtn, BS_GROUPBOX,
         BS_CENTER, WS_TABSTOP},
        {"Position control: title at the left", kNoId, L"Position control", kButton, kBtn,
         BS_GROUPBOX, 0, BS_CENTER | WS_TABSTOP},
        {"Port label", kNoId, L"Port", kStatic, SS_TYPEMASK, SS_LEFT, 0, WS_TABSTOP},
    };
    // One built template serves every case; a title lookup finds the first control with that
    // title.
    const ReadTemplate t = Built(MainDialogTemplate());
    for (const StyleCase& s : cases)
        CheckStyle(t, s);
    // Lists start empty: their items are added when the dialog opens.
    EXPECT_EQ(ById(t, 1013)->title.text, L"");
}

TEST(DialogTemplate, AboutBoxControlsHaveTheirClassAndStyle) {
    // kVersionShort is narrow text; it is widened char by char to match the static's wide title.
    const std::wstring version =
        L"Steprig Version " +
        std::wstring(kVersionShort, kVersionShort + std::strlen(kVersionShort));
    const StyleCase cases[] = {
        {"version line: no prefix characters", kNoId, version.c_str(), kStatic, SS_TYPEMASK,
         SS_LEFT, SS_NOPREFIX, 0},
        {"OK: the default button", IDOK, nullptr, kButton, kBtn, BS_DEFPUSHBUTTON,
         WS_TABSTOP | WS_GROUP, 0},
    };
    const ReadTemplate t = Built(AboutBoxTemplate());
    for (const StyleCase& s : cases)
        CheckStyle(t, s);
    // The icon is expected as the first item, a static control whose type bits equal SS_ICON.
    const ReadControl& icon = t.controls.front();
    EXPECT_EQ(icon.windowClass.ordinal, kStaticAtom);
    EXPECT_EQ(icon.style & SS_TYPEMASK, DWORD(SS_ICON));
}

TEST(DialogTemplate, AnIconPathWithANumberNamesThatResource) {
    // A one-control template whose icon path names resource 128 by number; the builder must write
    // it as an ordinal title, not as text.
    const DialogTemplate t{
        1, "Icons", 50, 50, 8, {{ControlKind::Icon, kNoId, "#128", 0, 0, 20, 20, kStyleNone}}};
    const ReadTemplate read = Built(t);
    EXPECT_EQ(read.controls.front().title.ordinal, 128);

    struct Case {
        const char* path;
        int number;
    };
    // Only '#' followed by digits names a resource; every other form here expects 0, including
    // 70000, which is past what a 16-bit ordinal holds.
    const Case cases[] = {{"#128", 128}, {"#1", 1},  {"#0", 0},     {"#", 0},
                          {"#12a", 0},   {"128", 0}, {"#70000", 0}, {":/steprig/icon128.svg", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(IconResourceNumber(c.path), c.number) << c.path;
}

TEST(DialogTemplate, TextsInUtf8OrAWesternCodePageShowAsWritten) {
    // The caption holds UTF-8 bytes, and the static's title a single byte that is not valid UTF-8
    // and is read in a western code page; both must come out as the characters written.
    const DialogTemplate t{1,  "Stage \xC2\xB5m",
                           50, 50,
                           8,  {{ControlKind::Static, kNoId, "10\xB0", 0, 0, 20, 8, kStyleNone}}};
    const ReadTemplate read = Built(t);
    EXPECT_EQ(read.caption, L"Stage \u00B5m");
    EXPECT_EQ(read.controls.front().title.text, L"10\u00B0");
}

} // namespace
} // namespace steprig
