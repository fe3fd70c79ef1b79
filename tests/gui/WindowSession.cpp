/*
 * Gives each test its own world: a temporary folder that serves as working directory, settings
 * folder and journal folder, scripted answers for message boxes and file dialogs, and a peer
 * serving as port device 0. The window is built on the session's port, settings and clock. Click
 * sends a real mouse click, then WaitForRequestEnd spins the window's loop while a request runs on
 * the engine. AtEverySleep installs a clock hook that holds the engine's thread at each sleep
 * until the window's thread has handled pending events and run the poke; the two threads hand over
 * through m_heldAt under m_gateMutex and m_gateChanged.
 */
#include "WindowSession.h"

#include "fw/qt/DialogWindow.h"
#include "link/PortNames.h"
#include "link/PortScanPosix.h"
#include "res/Resource.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QSlider>
#include <QTest>

#include <chrono>
#include <thread>

namespace steprig::test {

namespace {

// The store the window uses, opened on its "Device setup" section.
std::unique_ptr<QSettings> Store() {
    // A new store on each call, with the same organization and application name the window's own
    // store uses.
    auto s = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                         kProfileOrganization, QCoreApplication::applicationName());
    // Keys are relative to this section, so StoreSetting("speed") writes inside "Device setup".
    s->beginGroup(kSectionDeviceSetup);
    return s;
}

} // namespace

WindowSession::WindowSession() : m_oldDir(QDir::currentPath()) {
    // Relative paths the window opens land in the test's folder; the destructor restores m_oldDir.
    QDir::setCurrent(m_dir.path());
    // A journal of the session's own, so that no window meets another's.
    setenv("XDG_STATE_HOME", m_dir.filePath(QStringLiteral("state")).toLocal8Bit().constData(), 1);
    m_app.SetRegistryKey(kProfileOrganization);
    // The window's store and the test's QSettings both look here.
    setenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit().constData(), 1);
    // QSettings objects made from now on keep their user-scope files in m_dir, whatever
    // environment was read earlier.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    // No serial devices until a test adds some; port scans look under the fake tree's root.
    ClearPortDevices();
    SetPortScanRoot(m_devices.Root());
    SetMessageBoxHook([this](const MessageBoxCall& call) {
        m_boxes.push_back(call);
        if (m_onBox)
            m_onBox(call);
        // Anything but a yes/no question is acknowledged with IDOK and takes nothing from
        // m_answers.
        if (call.type != MB_YESNO)
            return IDOK;
        // An unscripted question is declined.
        if (m_answers.empty())
            return IDNO;
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    });
    // Every dialog is recorded; an empty path list makes it return as cancelled.
    SetFileDialogHook([this](const FileDialogCall& call) -> std::optional<std::string> {
        m_fileCalls.push_back(call);
        if (m_filePaths.empty())
            return std::nullopt;
        std::string path = m_filePaths.front();
        m_filePaths.pop_front();
        return path;
    });
}

WindowSession::~WindowSession() {
    // A test that failed during a move must not leave the engine held.
    {
        const std::lock_guard<std::mutex> lock(m_gateMutex);
        // Setting m_gateGone before the dialog goes lets a sleep hook waiting in
        // m_gateChanged.wait return, and makes later sleeps pass at once, so the engine is not
        // left blocked.
        m_gateGone = true;
    }
    m_gateChanged.notify_all();
    // The dialog goes before the port, settings and clock it was built on.
    m_dlg.reset();
    m_port.Close();
    m_peer.reset();
    // Both hooks capture this and are removed before the session ends.
    SetMessageBoxHook(nullptr);
    SetFileDialogHook(nullptr);
    ClearPortDevices();
    SetPortScanRoot("");
    QDir::setCurrent(m_oldDir);
}

void WindowSession::WriteConfig(const std::string& text) {
    QFile f(m_dir.filePath(QStringLiteral("config.txt")));
    // When the file cannot be opened, nothing is written and no error is reported.
    if (f.open(QIODevice::WriteOnly))
        f.write(text.data(), static_cast<qint64>(text.size()));
}

void WindowSession::StoreSetting(const QString& key, const QVariant& value) {
    Store()->setValue(key, value);
}

QVariant WindowSession::StoredSetting(const QString& key) {
    return Store()->value(key);
}

ControllerPeer& WindowSession::AttachPeer() {
    // Replaces any earlier peer; its slave path becomes port device 0.
    m_peer = std::make_unique<ControllerPeer>();
    SetPortDevice(0, m_peer->SlavePath());
    return *m_peer;
}

CActuatorDlg& WindowSession::Open() {
    m_dlg = std::make_unique<CActuatorDlg>(m_port, m_settings, m_clock);
    CDialogWindow::ShowModeless(*m_dlg);
    QWidget* w = Window();
    w->activateWindow();
    // Only a warning: the test goes on with an inactive window.
    if (!QTest::qWaitForWindowActive(w))
        qWarning("the window did not become active");
    return *m_dlg;
}

void WindowSession::Connect() {
    if (!m_peer)
        AttachPeer();
    Click(IDC_CONNECT);
}

CActuatorDlg& WindowSession::OpenConnected() {
    CActuatorDlg& dlg = Open();
    Connect();
    // Drops what the peer has seen so far, so Moves and Hex checks see only what follows the
    // connect.
    m_peer->Forget();
    return dlg;
}

QWidget* WindowSession::Window() {
    return m_dlg->Window();
}

QLineEdit* WindowSession::Edit(int id) {
    // qobject_cast gives null when the control has another type; Text relies on that to pick edit
    // or button.
    return qobject_cast<QLineEdit*>(m_dlg->Window()->Control(id));
}

QAbstractButton* WindowSession::Button(int id) {
    return qobject_cast<QAbstractButton*>(m_dlg->Window()->Control(id));
}

QSlider* WindowSession::Slider(int id) {
    return qobject_cast<QSlider*>(m_dlg->Window()->Control(id));
}

QComboBox* WindowSession::Combo(int id) {
    return qobject_cast<QComboBox*>(m_dlg->Window()->Control(id));
}

QString WindowSession::Text(int id) {
    if (QLineEdit* e = Edit(id))
        return e->text();
    if (QAbstractButton* b = Button(id))
        return b->text();
    return QString();
}

void WindowSession::Click(int id) {
    QTest::mouseClick(m_dlg->Window()->Control(id), Qt::LeftButton);
    // Returns at once when the click started no request.
    WaitForRequestEnd();
}

void WindowSession::WaitForRequestEnd() {
    // Also ends when there is no dialog.
    while (m_dlg && m_dlg->RequestRunning()) {
        QCoreApplication::processEvents();
        std::size_t held = 0;
        {
            const std::lock_guard<std::mutex> lock(m_gateMutex);
            held = m_heldAt;
        }
        // The engine is not at a sleep yet: pause briefly and spin the loop again.
        if (held == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        // The events the engine posted before its sleep are queued already.
        QCoreApplication::processEvents();
        if (m_poke)
            m_poke(held);
        {
            const std::lock_guard<std::mutex> lock(m_gateMutex);
            // Zero releases the engine; the notify comes after the lock is dropped.
            m_heldAt = 0;
        }
        m_gateChanged.notify_all();
    }
}

void WindowSession::AtEverySleep(std::function<void(std::size_t)> poke) {
    m_poke = std::move(poke);
    // Without a poke the hook is removed, and sleeps no longer wait.
    if (!m_poke) {
        m_clock.m_onSleep = nullptr;
        return;
    }
    // Runs on the engine's thread at every sleep, recording the count in m_clock.m_sleeps as the
    // sleep it waits at.
    m_clock.m_onSleep = [this](int) {
        std::unique_lock<std::mutex> lock(m_gateMutex);
        if (m_gateGone)
            return;
        m_heldAt = m_clock.m_sleeps.size();
        // Waits until the window's thread resets m_heldAt to 0 or the session ends.
        m_gateChanged.wait(lock, [this] { return m_heldAt == 0 || m_gateGone; });
    };
}

void WindowSession::Type(int id, const QString& text) {
    QLineEdit* e = Edit(id);
    QTest::mouseClick(e, Qt::LeftButton);
    // Selecting first makes the typed text replace the field's old contents.
    e->selectAll();
    QTest::keyClicks(e, text);
}

std::vector<std::string> WindowSession::BoxTexts() const {
    std::vector<std::string> texts;
    for (const MessageBoxCall& b : m_boxes)
        texts.push_back(b.text);
    return texts;
}

} // namespace steprig::test
