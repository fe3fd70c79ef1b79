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
    int AverageCharWidth() const { return m_nAvgWidth; }
    int FontHeight() const { return m_nHeight; }

private:
    int m_nAvgWidth;
    int m_nHeight;
};

// The font of every dialog: the application's sans-serif font at the
// template's point size plus one, since the desktop's sans faces run smaller
// than the face the templates were laid out for at the same size.
QFont DialogFont(int templatePointSize);

} // namespace steprig
