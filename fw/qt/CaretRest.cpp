#include "fw/qt/CaretRest.h"

#include <QApplication>
#include <QEvent>
#include <QStyleHints>
#include <QTimer>

namespace steprig {
namespace {

// Watches the application's input: each key, click or focus change starts
// the blinking again (at the desktop's own rate) for kCaretBlinkForMs.
class CaretRest : public QObject {
public:
    explicit CaretRest(QObject* parent) : QObject(parent) {
        m_flashMs = QGuiApplication::styleHints()->cursorFlashTime();
        m_rest.setSingleShot(true);
        m_rest.setInterval(kCaretBlinkForMs);
        // A flash time of 0 keeps the caret shown without a timer.
        connect(&m_rest, &QTimer::timeout, this,
                [] { QGuiApplication::styleHints()->setCursorFlashTime(0); });
        m_rest.start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::FocusIn:
        case QEvent::InputMethod:
            Wake();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Wake() {
        if (m_flashMs > 0)
            QGuiApplication::styleHints()->setCursorFlashTime(m_flashMs);
        m_rest.start();
    }

    int m_flashMs = 0;
    QTimer m_rest;
};

} // namespace

void RestCaretWhenIdle() {
    static CaretRest* rest = nullptr;
    if (rest || !qApp)
        return;
    rest = new CaretRest(qApp);
    qApp->installEventFilter(rest);
}

} // namespace steprig
