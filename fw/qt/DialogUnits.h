// Dialog units to pixels from the dialog font's metrics: one horizontal unit
// is a quarter of the average character width, one vertical unit an eighth
// of the font's height.
#pragma once

#include <QFont>
#include <QRect>

namespace steprig {

class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);
    int X(int units) const;
    int Y(int units) const;
    QRect Rect(int x, int y, int w, int h) const;

private:
    int m_nAvgWidth;
    int m_nHeight;
};

// The family the dialog layouts are measured for (scripts/setup installs it).
constexpr char kLayoutFontFamily[] = "DejaVu Sans";

// The font of every dialog: `family` at the template's point size plus one,
// since the sans faces here run smaller at the same size than the dialog
// face the template sizes assume. Pinned, so that a window's geometry does not
// change with the desktop theme; where the family is missing, the
// application's default family at that size.
QFont DialogFont(int templatePointSize, const QString& family = kLayoutFontFamily);

} // namespace steprig
