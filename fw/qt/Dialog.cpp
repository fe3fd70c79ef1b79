// The Qt half of CDialog: the window is a CDialogWindow, controls notify
// through Qt signals and event filters.

#include "fw/Dialog.h"

#include "fw/WaitCursor.h"
#include "fw/qt/CaretRest.h"
#include "fw/qt/ControlFactory.h"
#include "fw/qt/DialogWindow.h"
#include "fw/qt/DropDownList.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>

namespace steprig {
namespace {

// The one timer of CDialog::SetTimer, found again by its name.
constexpr char kTimerName[] = "CDialog::SetTimer";

// Turns a focus change into the control's SetFocus notification. Focus that
// only comes back because the window was activated again (after a message
// box, say) is no change of the operator's and notifies nothing.
class CFocusNotifier : public QObject {
public:
    CFocusNotifier(QObject* parent, CDialog& dialog, std::function<void()> handler)
        : QObject(parent), m_dialog(dialog), m_handler(std::move(handler)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && Notifies(static_cast<QFocusEvent*>(event)))
            m_handler();
        return QObject::eventFilter(watched, event);
    }

private:
    bool Notifies(const QFocusEvent* event) const {
        if (m_dialog.IsReportingFailure() || IsWaitCursorShown())
            return false;
        switch (event->reason()) {
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
        case Qt::MenuBarFocusReason:
            return false;
        default:
            return true;
        }
    }

    CDialog& m_dialog;
    std::function<void()> m_handler;
};

void ConnectClick(QWidget* w, QObject* context, std::function<void()> handler) {
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        QObject::connect(b, &QAbstractButton::clicked, context,
                         [h = std::move(handler)](bool) { h(); });
}

} // namespace

CDialog::CDialog(const DialogTemplate& dialogTemplate) : m_template(dialogTemplate) {}

CDialog::~CDialog() = default;

void CDialog::BuildWindow() {
    RestCaretWhenIdle();
    m_pWnd = std::make_unique<CDialogWindow>(*this, m_template);
    // The desktop's standard entry, offered on every dialog.
    m_systemMenu.Clear();
    m_systemMenu.AppendMenu(MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    m_nResult = 0;
    ConnectRoutes();
}

void CDialog::ConnectRoutes() {
    for (const Route& r : m_routes) {
        QWidget* w = m_pWnd->Control(r.id);
        if (!w)
            continue;
        if (r.code == Notify::Clicked)
            ConnectClick(w, m_pWnd.get(), r.handler);
        else if (r.code == Notify::DropDown) {
            if (auto* list = dynamic_cast<CDropDownList*>(w))
                list->SetDropDownHandler(r.handler);
        } else
            w->installEventFilter(new CFocusNotifier(w, *this, r.handler));
    }
    ConnectClick(m_pWnd->Control(IDOK), m_pWnd.get(), [this] { OnOK(); });
    ConnectClick(m_pWnd->Control(IDCANCEL), m_pWnd.get(), [this] { OnCancel(); });
}

int CDialog::DoModal() {
    BuildWindow();
    OnInitDialog();
    if (m_nResult == 0)
        m_pWnd->exec();
    return m_nResult == 0 ? IDCANCEL : m_nResult;
}

void CDialog::EndDialog(int result) {
    m_nResult = result;
    if (m_pWnd)
        m_pWnd->done(result);
}

void CDialog::OnSysCommand(unsigned id) {
    if ((id & 0xFFF0) == SC_CLOSE && m_pWnd)
        m_pWnd->close();
}

void CDialog::SetIcon(const CIcon& icon) {
    if (m_pWnd && !icon.IsNull())
        m_pWnd->setWindowIcon(IconFromImage(QString::fromUtf8(icon.path.c_str())));
}

void CDialog::PostCall(std::function<void()> fn) {
    if (m_pWnd)
        QMetaObject::invokeMethod(m_pWnd.get(), std::move(fn), Qt::QueuedConnection);
}

void CDialog::SetTimer(int ms, std::function<void()> fn) {
    if (!m_pWnd)
        return;
    m_timer = std::move(fn);
    auto* timer = m_pWnd->findChild<QTimer*>(kTimerName, Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new QTimer(m_pWnd.get());
        timer->setObjectName(kTimerName);
        // Through a copy: fn may set the timer again, replacing itself.
        QObject::connect(timer, &QTimer::timeout, m_pWnd.get(), [this] {
            const auto fn = m_timer;
            fn();
        });
    }
    if (ms <= 0)
        timer->stop();
    else
        timer->start(ms);
}

bool CDialog::WatchReadable(int descriptor, std::function<void()> fn) {
    if (!m_pWnd || descriptor < 0)
        return false;
    m_readable = std::move(fn);
    auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, m_pWnd.get());
    QObject::connect(notifier, &QSocketNotifier::activated, m_pWnd.get(), [this] { m_readable(); });
    return true;
}

std::function<void()> CDialog::Waker(std::function<void()> fn) {
    if (!m_pWnd)
        return {};
    m_woken = std::make_shared<std::function<void()>>(std::move(fn));
    // Queued to the application, which outlives the window; the call is
    // found again there, on the window's thread, only while the dialog has it.
    std::weak_ptr<std::function<void()>> woken = m_woken;
    return [woken] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [woken] {
                if (const auto fn = woken.lock())
                    (*fn)();
            },
            Qt::QueuedConnection);
    };
}

void CDialog::GotoDlgCtrl(int id) {
    QWidget* w = m_pWnd ? m_pWnd->Control(id) : nullptr;
    if (!w)
        return;
    w->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->selectAll();
}

void CDialogWindow::ShowModeless(CDialog& dialog) {
    dialog.BuildWindow();
    dialog.OnInitDialog();
    if (dialog.m_nResult == 0)
        dialog.m_pWnd->show();
}

} // namespace steprig
