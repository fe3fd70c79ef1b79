#include "fw/Dialog.h"

#include "fw/DataExchange.h"
#include "fw/DialogWindow.h"
#include "fw/DropDownList.h"
#include "fw/IconImage.h"
#include "fw/WaitCursor.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>

namespace steprig {

namespace {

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

// The desktop's standard system-menu entry that is offered on every dialog.
void AddStandardEntries(CMenu& menu) {
    menu.AppendMenu(MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
}

} // namespace

CDialog::CDialog(const DialogTemplate& dialogTemplate) : m_template(dialogTemplate) {}

CDialog::~CDialog() = default;

void CDialog::BuildWindow() {
    m_pWnd = std::make_unique<CDialogWindow>(*this, m_template);
    m_systemMenu.Clear();
    AddStandardEntries(m_systemMenu);
    m_nResult = 0;
    ConnectRoutes();
}

void CDialog::ConnectRoutes() {
    for (const Route& r : m_routes) {
        QWidget* w = m_pWnd->Control(r.id);
        if (!w)
            continue;
        if (r.code == Notify::Clicked) {
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                QObject::connect(b, &QAbstractButton::clicked, m_pWnd.get(),
                                 [h = r.handler](bool) { h(); });
        } else if (r.code == Notify::DropDown) {
            if (auto* list = dynamic_cast<CDropDownList*>(w))
                list->SetDropDownHandler(r.handler);
        } else {
            w->installEventFilter(new CFocusNotifier(w, *this, r.handler));
        }
    }
    if (auto* ok = qobject_cast<QAbstractButton*>(m_pWnd->Control(IDOK)))
        QObject::connect(ok, &QAbstractButton::clicked, m_pWnd.get(), [this](bool) { OnOK(); });
    if (auto* cancel = qobject_cast<QAbstractButton*>(m_pWnd->Control(IDCANCEL)))
        QObject::connect(cancel, &QAbstractButton::clicked, m_pWnd.get(),
                         [this](bool) { OnCancel(); });
}

int CDialog::DoModal() {
    BuildWindow();
    OnInitDialog();
    if (m_nResult == 0)
        m_pWnd->exec();
    return m_nResult == 0 ? IDCANCEL : m_nResult;
}

void CDialog::Create() {
    BuildWindow();
    OnInitDialog();
    if (m_nResult == 0)
        m_pWnd->show();
}

void CDialog::EndDialog(int result) {
    m_nResult = result;
    if (m_pWnd)
        m_pWnd->done(result);
}

bool CDialog::UpdateData(bool bSaveAndValidate) {
    if (!m_pWnd || m_bReportingFailure)
        return false;
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return !dx.m_bFailed;
}

void CDialog::DoDataExchange(CDataExchange*) {}

bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void CDialog::OnOK() {
    if (!UpdateData(true))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::OnSysCommand(unsigned id, long) {
    if ((id & 0xFFF0) == SC_CLOSE && m_pWnd)
        m_pWnd->close();
}

CMenu* CDialog::GetSystemMenu(bool bRevert) {
    if (bRevert) {
        m_systemMenu.Clear();
        AddStandardEntries(m_systemMenu);
    }
    return &m_systemMenu;
}

void CDialog::SetIcon(const CIcon& icon, bool) {
    // One icon holds every size, so the large and the small icon are one.
    if (m_pWnd && !icon.IsNull())
        m_pWnd->setWindowIcon(IconFromImage(QString::fromUtf8(icon.path.c_str())));
}

bool CDialog::IsIconic() const {
    return m_pWnd && m_pWnd->isMinimized();
}

void CDialog::OnCommand(Notify code, int id, std::function<void()> handler) {
    m_routes.push_back({code, id, std::move(handler)});
}

void CDialog::PostCall(std::function<void()> fn) {
    if (m_pWnd)
        QMetaObject::invokeMethod(m_pWnd.get(), std::move(fn), Qt::QueuedConnection);
}

void CDialog::GotoDlgCtrl(int id) {
    QWidget* w = m_pWnd ? m_pWnd->Control(id) : nullptr;
    if (!w)
        return;
    w->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->selectAll();
}

} // namespace steprig
