// Makes the widget for one control of a dialog template, and the icons drawn
// from a scalable image at the sizes a desktop asks for.
#pragma once

#include "fw/DialogTemplate.h"
#include "fw/qt/DialogUnits.h"

#include <QIcon>

class QWidget;

namespace steprig {

// The widget, placed and styled as the template says, as a child of parent.
QWidget* CreateControl(const ControlTemplate& c, QWidget* parent, const CDialogUnits& units);

// An icon holding the image at `path` at the usual sizes, 16 to 256 pixels.
QIcon IconFromImage(const QString& path);

} // namespace steprig
