/*
 * Shows a modal Qt message box for a MessageBoxCall and maps the button pressed to IDYES, IDNO or
 * IDOK.
 */
#include "fw/MessageBox.h"
#include "fw/Backend.h"

#include <QApplication>
#include <QMessageBox>

namespace steprig {

namespace {

// The active modal widget is preferred, so the box belongs to the innermost dialog. Failing that,
// the active window is used, which may be null and leave the box without a parent.
QWidget* BoxParent() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

} // namespace

int RunMessageBox(const MessageBoxCall& call) {
    QMessageBox box(BoxParent());
    box.setWindowTitle(QString::fromStdString(call.caption));
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(call.text));
    if (call.type == MB_YESNO) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // The busy cursor belongs to the move, not to the question asked in it.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int answer = box.exec();
    QApplication::restoreOverrideCursor();
    // In a Yes/No box, Escape maps to No, so anything but Yes gives IDNO. Every other type returns
    // IDOK, whichever way the box was closed.
    if (call.type == MB_YESNO)
        return answer == QMessageBox::Yes ? IDYES : IDNO;
    return IDOK;
}

} // namespace steprig
