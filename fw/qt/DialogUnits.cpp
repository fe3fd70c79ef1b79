#include "fw/qt/DialogUnits.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>

namespace steprig {

namespace {

// a * b / c rounded to the nearest integer.
int MulDiv(int a, int b, int c) {
    return static_cast<int>((static_cast<long long>(a) * b + c / 2) / c);
}

} // namespace

CDialogUnits::CDialogUnits(const QFont& font) {
    const QFontMetrics fm(font);
    // A dialog unit is a quarter of the average width of the 52 letters,
    // rounded, and an eighth of the line height.
    const int letters = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_nAvgWidth = (letters / 26 + 1) / 2;
    m_nHeight = fm.height();
}

int CDialogUnits::X(int units) const {
    return MulDiv(units, m_nAvgWidth, 4);
}

int CDialogUnits::Y(int units) const {
    return MulDiv(units, m_nHeight, 8);
}

QRect CDialogUnits::Rect(int x, int y, int w, int h) const {
    return QRect(X(x), Y(y), X(w), Y(h));
}

QFont DialogFont(int templatePointSize, const QString& family) {
    QFont font = QApplication::font();
    if (QFontDatabase::hasFamily(family))
        font = QFont(family);
    font.setPointSize(templatePointSize + 1);
    return font;
}

} // namespace steprig
