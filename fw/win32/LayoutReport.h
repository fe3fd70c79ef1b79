// The layout of a shown dialog, for tests that drive the window from outside:
// where the environment names a folder (STEPRIG_LAYOUT_DIR), the window's,
// its client area's and each numbered control's rectangle go into
// "dialog-<template id>.txt" there, relative to the window's top-left.
#pragma once

#include "fw/DialogTemplate.h"

#include <windows.h>

namespace steprig {

// Writes the report when the folder is set; does nothing otherwise. The file
// is written under a temporary name and then moved into place.
void WriteLayoutReport(HWND hWnd, const DialogTemplate& t);

} // namespace steprig
