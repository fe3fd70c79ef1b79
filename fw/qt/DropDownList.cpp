/*
 * Implements CDropDownList: it calls the dropdown handler before the list opens, widens the open
 * list to its widest item, paints the closed box with only the item's name when the current text
 * does not fit, and answers a tooltip request with the full text only in that case.
 */
#include "fw/qt/DropDownList.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>

namespace steprig {

void CDropDownList::showPopup() {
    // The handler runs first, so items it adds or changes count toward the width set below.
    if (m_onDropDown)
        m_onDropDown();
    QAbstractItemView* list = view();
    const int frame = 2 * list->frameWidth();
    // The open list is at least as wide as its widest item plus the scroll bar and the frame on
    // both sides.
    list->setMinimumWidth(list->sizeHintForColumn(0) +
                          list->verticalScrollBar()->sizeHint().width() + frame);
    QComboBox::showPopup();
}

bool CDropDownList::TextFits() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Measured in this widget's font against the style's edit-field rectangle of the closed box.
    return fontMetrics().horizontalAdvance(currentText()) <= field.width();
}

QString CDropDownList::ClosedText() const {
    const QString text = currentText();
    if (TextFits())
        return text;
    // For a too-wide "COM3  USB Serial Port", name is 4 and "COM3" is shown; a text without two
    // spaces is shown whole even when it does not fit.
    const qsizetype name = text.indexOf(QLatin1String("  "));
    return name < 0 ? text : text.left(name);
}

// QComboBox's own painting, with the closed text in place of the item's.
void CDropDownList::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = ClosedText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

bool CDropDownList::event(QEvent* e) {
    // Handled here only when the widget has no tooltip of its own; otherwise Qt shows that one.
    if (e->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto* help = static_cast<QHelpEvent*>(e);
        if (TextFits())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), currentText(), this);
        // The event is taken in both cases, so QComboBox does not handle the tooltip again.
        return true;
    }
    return QComboBox::event(e);
}

} // namespace steprig
