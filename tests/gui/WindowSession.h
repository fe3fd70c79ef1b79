// One test's world: a fresh working directory that is also the settings
// folder, answered message boxes and file dialogs, a fake clock, a serial
// port, and the operator window built on them.
#pragma once

#include "ControllerPeer.h"
#include "FakeClock.h"
#include "FakeDeviceTree.h"
#include "app/DeviceSettings.h"
#include "fw/FileDialog.h"
#include "fw/MessageBox.h"
#include "link/SerialPort.h"
#include "ui/ActuatorDlg.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QSlider;
class QComboBox;
class QWidget;

namespace steprig::test {

class WindowSession {
public:
    WindowSession();
    ~WindowSession();

    void WriteConfig(const std::string& text);
    void StoreSetting(const QString& key, const QVariant& value);
    QVariant StoredSetting(const QString& key);

    // A controller behind port "COM1".
    ControllerPeer& AttachPeer();
    // Builds the window, shows it and makes it the active one.
    CActuatorDlg& Open();
    // Clicks "Connect" with a peer attached; the window then reads connected.
    void Connect();
    // Open() and Connect(), with the connect bytes already forgotten.
    CActuatorDlg& OpenConnected();

    QWidget* Window();
    QLineEdit* Edit(int id);
    QAbstractButton* Button(int id);
    QSlider* Slider(int id);
    QComboBox* Combo(int id);
    QString Text(int id);
    // Clicks a control; when that began a request on the engine, runs the
    // window's loop until the request has ended.
    void Click(int id);
    // Runs the window's loop until no request runs on the engine.
    void WaitForRequestEnd();
    // From now on the engine's request waits at each of its sleeps until
    // `poke(n)` (n: the sleeps so far) has run on the window's thread, with
    // the events posted before the sleep carried out. Null: no more.
    void AtEverySleep(std::function<void(std::size_t)> poke);
    // Clicks into an edit, selects its text and types over it.
    void Type(int id, const QString& text);

    // The message boxes shown so far; questions are answered from m_answers
    // (IDNO once it is empty).
    std::vector<MessageBoxCall> m_boxes;
    std::deque<int> m_answers;
    // Called for each box while it is up, before it is answered.
    std::function<void(const MessageBoxCall&)> m_onBox;
    std::vector<std::string> BoxTexts() const;
    // The file dialogs shown so far; each takes the next path (a cancel once
    // the list is empty).
    std::vector<FileDialogCall> m_fileCalls;
    std::deque<std::string> m_filePaths;

    QTemporaryDir m_dir;
    // The machine's serial devices as the window finds them: none, unless a
    // test adds some.
    FakeDeviceTree m_devices;
    FakeClock m_clock;
    std::unique_ptr<ControllerPeer> m_peer;
    CSerialPort m_port;
    CWinApp m_app;
    CStoredDeviceSettings m_settings{m_app};
    std::unique_ptr<CActuatorDlg> m_dlg;

private:
    QString m_oldDir;
    // The engine's thread waits here while the window's thread pokes.
    std::mutex m_gateMutex;
    std::condition_variable m_gateChanged;
    std::size_t m_heldAt = 0; // the sleep the engine waits at; 0: none
    bool m_gateGone = false;
    std::function<void(std::size_t)> m_poke;
};

} // namespace steprig::test
