// Dialog templates as the Win32 dialog manager reads them: an extended
// template (DLGTEMPLATEEX) in memory, built from a DialogTemplate, with each
// control kind's standard class, styles and tab stop.
#pragma once

#include "fw/DialogTemplate.h"

#include <windows.h>

#include <string>
#include <vector>

namespace steprig {

// The font face of every template; the size is each template's own.
constexpr wchar_t kDialogFontFace[] = L"MS Shell Dlg";

// Atoms of the predefined window classes, which a template may give instead
// of their names.
constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kEditAtom = 0x0081;
constexpr WORD kStaticAtom = 0x0082;
constexpr WORD kComboBoxAtom = 0x0085;

// The dialog's own style: the shell font, a modal frame, a caption with the
// system menu; visible, so that it shows as soon as it is initialised, before
// the calls it has posted run.
DWORD DialogStyle();
// A control's style: WS_CHILD | WS_VISIBLE and what its kind and flags give.
DWORD ControlStyle(const ControlTemplate& c);

// The icon resource number of a path "#<n>"; 0 for any other path.
int IconResourceNumber(const std::string& path);

// The template's bytes, DWORD-aligned as DialogBoxIndirectParamW needs them.
// A combo box's items are not part of it: the dialog adds them when it opens.
std::vector<WORD> BuildDialogTemplate(const DialogTemplate& t);

} // namespace steprig
