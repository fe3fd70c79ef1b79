// Makes the widget for one control of a dialog template.
#pragma once

#include "fw/DialogTemplate.h"
#include "fw/DialogUnits.h"

class QWidget;

namespace steprig {

// The widget, placed and styled as the template says, as a child of parent.
QWidget* CreateControl(const ControlTemplate& c, QWidget* parent, const CDialogUnits& units);

} // namespace steprig
