// The login manager's sleep inhibitor: held from Hold to Release on a bus
// where a login manager answers; nothing, and no error, where there is no
// bus. A private bus (dbus-daemon) carries a stand-in login manager that
// hands out one end of a pipe: the other end sees when the lock is let go.

#include "GuiTests.h"
#include "app/LoginSleepBlocker.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace steprig::test {

namespace {

// The login manager's Inhibit, answered with the write end of a new pipe;
// the test keeps the read end.
class FakeLoginManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    ~FakeLoginManager() override {
        if (m_readEnd >= 0)
            close(m_readEnd);
    }
    int TakeReadEnd() {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int fd = m_readEnd;
        m_readEnd = -1;
        return fd;
    }
    QStringList Asked() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_asked;
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        int ends[2];
        if (pipe(ends) != 0)
            return {};
        QDBusUnixFileDescriptor lock(ends[1]); // a copy of it
        close(ends[1]);
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_readEnd >= 0)
            close(m_readEnd);
        m_readEnd = ends[0];
        m_asked << what + "|" + who + "|" + (why.isEmpty() ? "" : "why") + "|" + mode;
        return lock;
    }

private:
    std::mutex m_mutex;
    int m_readEnd = -1;
    QStringList m_asked;
};

// The stand-in on a thread of its own, so that a blocking call of the test's
// thread reaches it.
class LoginManagerThread : public QThread {
public:
    explicit LoginManagerThread(QString address) : m_address(std::move(address)) {}
    FakeLoginManager* Manager() { return m_manager.load(); }
    bool WaitReady() {
        for (int i = 0; i < 500 && !m_ready; ++i)
            QThread::msleep(10);
        return m_ready && m_registered;
    }

protected:
    void run() override {
        FakeLoginManager manager;
        {
            QDBusConnection bus = QDBusConnection::connectToBus(m_address, "fake-login1");
            m_registered = bus.registerService("org.freedesktop.login1") &&
                           bus.registerObject("/org/freedesktop/login1", &manager,
                                              QDBusConnection::ExportAllSlots);
        }
        m_manager = &manager;
        m_ready = true;
        exec();
        QDBusConnection::disconnectFromBus("fake-login1");
        m_manager = nullptr;
    }

private:
    QString m_address;
    std::atomic<FakeLoginManager*> m_manager{nullptr};
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_registered{false};
};

constexpr char kBusConfig[] = R"(<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Whether the write end of the pipe behind `readEnd` has been closed
// everywhere, within `waitMs`.
bool LetGo(int readEnd, int waitMs) {
    pollfd p{readEnd, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0)
        return false;
    char c;
    return read(readEnd, &c, 1) == 0;
}

} // namespace

class LoginSleepTest : public QObject {
    Q_OBJECT

private slots:
    void NoBusHoldsNothingAndSaysNothing() {
        const QDBusConnection none = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/steprig-test-bus"), QStringLiteral("none"));
        CLoginSleepBlocker blocker(none);
        for (int i = 0; i < 2; ++i) {
            blocker.Hold();
            QVERIFY(!blocker.Holding());
            blocker.Release();
        }
    }

    void LoginManagerHoldsTheLockForTheMoveOnly() {
        QTemporaryDir dir;
        QFile config(dir.filePath("bus.conf"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(kBusConfig);
        config.close();
        QProcess daemon;
        daemon.start(QStringLiteral("dbus-daemon"),
                     {"--nofork", "--print-address=1", "--config-file=" + config.fileName()});
        QVERIFY2(daemon.waitForStarted(), "dbus-daemon does not start");
        QVERIFY(daemon.waitForReadyRead(10000));
        const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
        QVERIFY(!address.isEmpty());

        LoginManagerThread service(address);
        service.start();
        QVERIFY(service.WaitReady());
        {
            const QDBusConnection bus = QDBusConnection::connectToBus(address, "blocker");
            CLoginSleepBlocker blocker(bus);
            for (int move = 0; move < 2; ++move) {
                blocker.Hold();
                QVERIFY(blocker.Holding());
                const int readEnd = service.Manager()->TakeReadEnd();
                QVERIFY(readEnd >= 0);
                QVERIFY(!LetGo(readEnd, 100));
                blocker.Release();
                QVERIFY(!blocker.Holding());
                QVERIFY(LetGo(readEnd, 5000));
                close(readEnd);
            }
            QCOMPARE(service.Manager()->Asked(),
                     QStringList({"sleep|Steprig|why|block", "sleep|Steprig|why|block"}));
        }
        QDBusConnection::disconnectFromBus("blocker");
        service.quit();
        service.wait();
        daemon.terminate();
        daemon.waitForFinished();
    }
};

int RunLoginSleepTests(int argc, char** argv) {
    LoginSleepTest t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace steprig::test

#include "LoginSleepTest.moc"
