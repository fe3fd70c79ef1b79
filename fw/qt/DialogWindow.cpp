/*
 * Builds a fixed-size QDialog from a dialog template, sized in dialog units of the template's
 * font. Each numbered control is kept in a map, and each radio button joins a QButtonGroup,
 * indexed from 0 in template order and found by any member's number. Esc, the close box and
 * context-menu choices go to the owning CDialog, and Esc and close are refused while the wait
 * cursor is shown. On its first show the program causes, the window moves away from where Qt
 * placed it by the owner's placement step.
 */
#include "fw/qt/DialogWindow.h"

#include "fw/Dialog.h"
#include "fw/WaitCursor.h"
#include "fw/qt/ControlFactory.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>

#include <algorithm>

namespace steprig {

CDialogWindow::CDialogWindow(CDialog& owner, const DialogTemplate& t)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_owner(owner), m_units(DialogFont(t.pointSize)) {
    // The window gets the same font that m_units measures, so the dialog units used for placement
    // match the text the widgets inherit and draw.
    setFont(DialogFont(t.pointSize));
    setWindowTitle(QString::fromStdString(owner.Caption()));
    // Template width and height are in dialog units; the fixed size keeps the operator from
    // resizing the window.
    setFixedSize(m_units.X(t.w), m_units.Y(t.h));
    // Widgets are made in template order, which is also the tab order.
    for (const ControlTemplate& c : t.controls)
        AddControl(c);
}

void CDialogWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show the program causes moves the window; a spontaneous show from the window
    // system and every later show leave it where it is.
    if (m_bPlaced || event->spontaneous())
        return;
    m_bPlaced = true;
    const int step = m_owner.PlacementStep();
    if (step <= 0)
        return;
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    // Each step is the larger of the title-bar height and two text lines: with step 2, a 24-pixel
    // caption and 15-pixel lines, by = 2 * max(24, 30) = 60 pixels right and down.
    const int by = step * std::max(caption, 2 * fontMetrics().height());
    QPoint at = pos() + QPoint(by, by);
    // Kept on the screen, frame and all, so that the caption stays reachable.
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        const QSize outer = frameGeometry().size();
        // The right frame edge is kept inside the available area; a frame wider than the area ends
        // up at its left edge, since the max wins over the min.
        at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - outer.width())));
        at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - outer.height())));
    }
    move(at);
}

void CDialogWindow::AddControl(const ControlTemplate& c) {
    QWidget* w = CreateControl(c, this, m_units);
    // A control without a number is still made and parented but Control cannot find it; a repeated
    // number keeps the widget made last.
    if (c.id != kNoId)
        m_controls[c.id] = w;
    if (c.kind == ControlKind::Radio)
        AddToRadioGroup(c, qobject_cast<QAbstractButton*>(w));
}

// A radio button that starts a group opens a new one; the others join the
// group opened last, whatever controls lie between them.
void CDialogWindow::AddToRadioGroup(const ControlTemplate& c, QAbstractButton* button) {
    if (!button)
        return;
    // A first radio button without kGroup still opens a group, as there is none yet to join.
    if ((c.style & kGroup) || !m_currentGroup) {
        m_currentGroup = new QButtonGroup(this);
    }
    // The button's id is its position in the group, 0 for the first; CheckRadio and CheckedRadio
    // use this id as the index.
    m_currentGroup->addButton(button, static_cast<int>(m_currentGroup->buttons().size()));
    // The window watches focus on each grouped button for its eventFilter.
    button->installEventFilter(this);
    if (c.id != kNoId)
        m_groupOf[c.id] = m_currentGroup;
}

QWidget* CDialogWindow::Control(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

void CDialogWindow::CheckRadio(int id, int index) {
    const auto it = m_groupOf.find(id);
    if (it == m_groupOf.end())
        return;
    QButtonGroup* group = it->second;
    // button(index) is null when no button has that id, and the group is then cleared below.
    if (QAbstractButton* b = group->button(index)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group will not let its last button go.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons())
        b->setChecked(false);
    group->setExclusive(true);
}

int CDialogWindow::CheckedRadio(int id) const {
    const auto it = m_groupOf.find(id);
    if (it == m_groupOf.end())
        return -1;
    // checkedId is -1 when no button of the group is checked.
    return it->second->checkedId();
}

bool CDialogWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FocusIn)
        return QDialog::eventFilter(watched, event);
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    auto* button = qobject_cast<QAbstractButton*>(watched);
    // Only Tab and Shift+Tab are redirected; focus by a click or for any other reason stays on the
    // button it reached.
    if (button && button->group() &&
        (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)) {
        QAbstractButton* checked = button->group()->checkedButton();
        // Focus moves only to a different, enabled checked button; with none checked, Tab stays on
        // the button it entered.
        if (checked && checked != button && checked->isEnabled())
            checked->setFocus(reason);
    }
    return QDialog::eventFilter(watched, event);
}

// Esc and the close box end in the cancel command, but not during a move.
void CDialogWindow::reject() {
    // QDialog::reject is never called here, so whether the window ends is up to the owner's
    // OnCancel; during a wait cursor Esc does nothing.
    if (IsWaitCursorShown())
        return;
    m_owner.OnCancel();
}

void CDialogWindow::closeEvent(QCloseEvent* event) {
    if (IsWaitCursorShown()) {
        // Ignoring the event keeps the window open.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CDialogWindow::contextMenuEvent(QContextMenuEvent* event) {
    const CMenu* entries = m_owner.GetSystemMenu();
    // An empty system menu shows no menu at all.
    if (entries->Entries().empty())
        return;
    QMenu menu(this);
    for (const MenuEntry& e : entries->Entries()) {
        if (e.flags & MF_SEPARATOR) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromUtf8(e.text.c_str()));
        // The entry's command number rides on the action; a dismissed menu returns null and no
        // command is sent.
        action->setData(e.id);
    }
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen)
        m_owner.OnSysCommand(chosen->data().toUInt());
}

} // namespace steprig
