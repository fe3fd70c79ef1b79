#include "fw/WaitCursor.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QObject>

namespace steprig {

namespace {

// Eats input meant for any widget while the busy cursor shows.
class CInputSwallower : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched->isWidgetType() && IsInput(event->type()) &&
            !InMessageBox(static_cast<QWidget*>(watched)))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    // A message box shown during a wait must still be answerable.
    static bool InMessageBox(QWidget* w) { return qobject_cast<QMessageBox*>(w->window()); }

    static bool IsInput(QEvent::Type type) {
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
};

int g_nWaitDepth = 0;
CInputSwallower* g_pSwallower = nullptr;

} // namespace

void BeginWaitCursor() {
    if (g_nWaitDepth++ > 0)
        return;
    if (!g_pSwallower)
        g_pSwallower = new CInputSwallower;
    qApp->installEventFilter(g_pSwallower);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void EndWaitCursor() {
    if (g_nWaitDepth == 0)
        return;
    if (g_nWaitDepth > 1) {
        --g_nWaitDepth;
        return;
    }
    // Input that arrived during the wait is still queued: let it reach the
    // filter now, while still busy, so that no click made then acts afterwards.
    // The window system's event source only runs when woken, and input it
    // deferred during the wait does not wake it again: wake it explicitly.
    for (int pass = 0; pass < 3; ++pass) {
        if (auto* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->wakeUp();
        QCoreApplication::processEvents();
    }
    g_nWaitDepth = 0;
    qApp->removeEventFilter(g_pSwallower);
    QApplication::restoreOverrideCursor();
}

bool IsWaitCursorShown() {
    return g_nWaitDepth > 0;
}

void PumpEventsExceptInput() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace steprig
