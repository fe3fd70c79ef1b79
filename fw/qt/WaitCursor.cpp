#include "fw/WaitCursor.h"
#include "fw/Backend.h"
#include "fw/Dialog.h"
#include "fw/qt/DialogWindow.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>

namespace steprig {

namespace {

// The one control that still takes a click during a wait, and what it does.
struct SStop {
    QPointer<QWidget> control;
    QPointer<QWidget> window; // Esc anywhere in it stops too
    std::function<void()> onStop;
};

SStop g_stop;

bool StopArmed() {
    return g_stop.control && g_stop.control->isEnabled() && g_stop.onStop;
}

// The busy cursor, except over the stop.
Qt::CursorShape BusyShape(bool overStop) {
    return overStop ? Qt::ArrowCursor : Qt::WaitCursor;
}

bool IsInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

// The press itself stops: a stop that waited for the release could act
// after the move, as a click on the GO it has turned back into.
bool IsStop(QWidget* w, QEvent* event) {
    if (!StopArmed())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return w == g_stop.control && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    case QEvent::KeyPress:
        return w->window() == g_stop.window &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    default:
        return false;
    }
}

// Eats input meant for any widget while the busy cursor shows; the stop's
// input calls the stop instead.
class CInputSwallower : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType())
            return QObject::eventFilter(watched, event);
        auto* w = static_cast<QWidget*>(watched);
        if (w == g_stop.control)
            FollowCursor(event->type());
        if (!IsInput(event->type()) || InMessageBox(w))
            return QObject::eventFilter(watched, event);
        if (IsStop(w, event)) {
            // A copy: the stop may disarm itself.
            const std::function<void()> onStop = g_stop.onStop;
            onStop();
        }
        return true;
    }

private:
    // A message box shown during a wait must still be answerable.
    static bool InMessageBox(QWidget* w) { return qobject_cast<QMessageBox*>(w->window()); }

    static void FollowCursor(QEvent::Type type) {
        if (type == QEvent::Enter)
            QApplication::changeOverrideCursor(BusyShape(StopArmed()));
        else if (type == QEvent::Leave)
            QApplication::changeOverrideCursor(BusyShape(false));
    }
};

CInputSwallower* g_pSwallower = nullptr;

bool MouseOverStop() {
    return StopArmed() && g_stop.control->underMouse();
}

} // namespace

void StartWaitState() {
    if (!g_pSwallower)
        g_pSwallower = new CInputSwallower;
    qApp->installEventFilter(g_pSwallower);
    QApplication::setOverrideCursor(BusyShape(MouseOverStop()));
}

void DropWaitInput() {
    // Input that arrived during the wait is still queued: let it reach the
    // filter now, while still busy, so that no click made then acts afterwards.
    // The window system's event source only runs when woken, and input it
    // deferred during the wait does not wake it again: wake it explicitly.
    for (int pass = 0; pass < 3; ++pass) {
        if (auto* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->wakeUp();
        QCoreApplication::processEvents();
    }
}

void EndWaitState() {
    qApp->removeEventFilter(g_pSwallower);
    QApplication::restoreOverrideCursor();
}

void ArmStop(CDialog& dialog, int id, std::function<void()> onStop) {
    CDialogWindow* window = dialog.Window();
    g_stop = {window ? window->Control(id) : nullptr, window, std::move(onStop)};
    if (IsWaitCursorShown())
        QApplication::changeOverrideCursor(BusyShape(MouseOverStop()));
}

void DisarmStop() {
    g_stop = {};
    if (IsWaitCursorShown())
        QApplication::changeOverrideCursor(BusyShape(false));
}

void PumpEventsExceptInput() {
    // Input read now still meets the swallower, which lets only the stop act.
    const bool takeInput = IsWaitCursorShown() && StopArmed();
    QCoreApplication::processEvents(takeInput ? QEventLoop::AllEvents
                                              : QEventLoop::ExcludeUserInputEvents);
}

} // namespace steprig
