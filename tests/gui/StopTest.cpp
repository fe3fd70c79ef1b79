// A move the operator ends with "Stop" or Esc, and the position display that
// follows a move chunk by chunk, against a controller on a test
// pseudo-terminal in fake time.

#include "GuiTests.h"
#include "WindowTestClass.h"
#include "fw/qt/DialogWindow.h"
#include "res/Resource.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <memory>

namespace steprig::test {

namespace {

constexpr char kResetQuestion[] = "Do you want to reset all positions?";
constexpr char kDisconnectBytes[] = "40 72 C0 F2";

// The commands that move: GO (+500 steps from 0), and the home return of
// Reset and EXIT and the position set of Read (from 500 to 0).
enum Command { kGo, kReset, kRead, kExit };

} // namespace

class StopTest : public WindowTestClass {
    Q_OBJECT

    void StartCommand(int command) {
        switch (command) {
        case kGo:
            m_s->Type(IDC_MOVE_STEPS, "500");
            m_s->Click(IDC_GO);
            break;
        case kReset:
            m_s->m_answers = {IDYES};
            m_s->Click(IDC_RESET);
            break;
        case kRead: {
            const QString path = m_s->m_dir.filePath("home.txt");
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("0\r\n0\r\n0\r\n0\r\n");
            f.close();
            m_s->m_filePaths = {path.toStdString()};
            m_s->m_answers = {IDYES};
            m_s->Click(IDC_READ);
            break;
        }
        case kExit:
            m_s->m_answers = {IDYES};
            m_s->Click(IDC_EXIT);
            break;
        }
    }

private slots:
    // A click on "Stop" or Esc during the second chunk ends the request
    // there: no message, still connected, the counter at the steps sent, and
    // EXIT does not go on. Esc afterwards leaves as always.
    void StopEndsTheRequest_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("byEsc");
        QTest::addColumn<QString>("moves");
        QTest::addColumn<int>("pos");
        QTest::newRow("GO, Stop") << int(kGo) << false << "0:200" << 200;
        QTest::newRow("GO, Esc") << int(kGo) << true << "0:200" << 200;
        QTest::newRow("Reset, Stop") << int(kReset) << false << "0:-200" << 300;
        QTest::newRow("Read, Esc") << int(kRead) << true << "0:-200" << 300;
        QTest::newRow("EXIT, Stop") << int(kExit) << false << "0:-200" << 300;
        QTest::newRow("EXIT, Esc") << int(kExit) << true << "0:-200" << 300;
    }
    void StopEndsTheRequest() {
        QFETCH(int, command);
        QFETCH(bool, byEsc);
        QFETCH(QString, moves);
        QFETCH(int, pos);
        CActuatorDlg& dlg = m_s->OpenConnected();
        if (command != kGo) {
            for (int k = 0; k < kActuators; ++k)
                dlg.m_nPos[k] = k == 0 ? 500 : 0;
            dlg.RefreshPositions();
        }
        m_s->Slider(IDC_SPEED)->setValue(80);
        QStringList goTexts;
        m_s->AtEverySleep([&](std::size_t n) {
            goTexts << m_s->Text(IDC_GO);
            if (n != 2)
                return;
            if (byEsc)
                QTest::keyClick(m_s->Window(), Qt::Key_Escape);
            else
                QTest::mouseClick(m_s->Button(IDC_GO), Qt::LeftButton);
        });
        StartCommand(command);
        m_s->AtEverySleep(nullptr);

        QCOMPARE(goTexts, (QStringList{"Stop", "Stop"}));
        QCOMPARE(MovesText(m_s->m_peer->Moves()), moves);
        QCOMPARE(dlg.m_nPos[0], pos);
        QCOMPARE(m_s->Text(IDC_POS_STEPS[0]), QString::number(pos));
        const std::vector<std::string> boxes =
            command == kGo ? std::vector<std::string>{}
                           : std::vector<std::string>{
                                 command == kRead ? "Set positions to 0,0,0,0 ?" : kResetQuestion};
        QCOMPARE(m_s->BoxTexts(), boxes);
        QVERIFY(m_s->Window()->isVisible());
        QCOMPARE(dlg.Result(), 0);
        QVERIFY(dlg.m_link.IsConnected());
        QCOMPARE(m_s->Text(IDC_GO), QStringLiteral("GO"));
        QVERIFY(m_s->Button(IDC_GO)->isEnabled());
        QCOMPARE(m_s->Text(IDC_CONNECT), QStringLiteral("Disconnect"));
        QVERIFY(QApplication::overrideCursor() == nullptr);
        // Nothing queued during the move acts afterwards.
        QCoreApplication::processEvents();
        QCOMPARE(MovesText(m_s->m_peer->Moves()), moves);
        QVERIFY(m_s->m_peer->Hex().find(kDisconnectBytes) == std::string::npos);
        QVERIFY(!m_s->StoredSetting("speed").isValid());

        // The next GO moves again; Esc outside a move leaves.
        m_s->Type(IDC_MOVE_STEPS, "100");
        m_s->Click(IDC_INCREMENTAL);
        m_s->Click(IDC_GO);
        QCOMPARE(dlg.m_nPos[0], pos + 100);
        QTest::keyClick(m_s->Window(), Qt::Key_Escape);
        QCOMPARE(dlg.Result(), IDCANCEL);
    }

    // While a move runs, clicks on every other control and the close box do
    // nothing, then or afterwards, and do not stop the move.
    void OtherInputDuringAMoveIsDropped() {
        CActuatorDlg& dlg = m_s->OpenConnected();
        m_s->Type(IDC_MOVE_STEPS, "300");
        bool poked = false;
        m_s->AtEverySleep([&](std::size_t) {
            if (poked)
                return;
            poked = true;
            for (int id : {IDC_CONNECT, IDC_RESET, IDC_READ, IDC_SAVE, IDC_ACTUATOR[1], IDC_EXIT})
                QTest::mouseClick(m_s->Button(id), Qt::LeftButton);
            QTest::keyClick(m_s->Edit(IDC_MOVE_STEPS), Qt::Key_5);
            m_s->Window()->close();
        });
        m_s->Click(IDC_GO);
        m_s->AtEverySleep(nullptr);
        QVERIFY(poked);
        QCoreApplication::processEvents();
        QCOMPARE(MovesText(m_s->m_peer->Moves()), QStringLiteral("0:300"));
        QVERIFY(m_s->m_boxes.empty());
        QVERIFY(m_s->m_fileCalls.empty());
        QVERIFY(m_s->Button(IDC_ACTUATOR[0])->isChecked());
        QCOMPARE(m_s->Text(IDC_MOVE_STEPS), QStringLiteral("300"));
        QVERIFY(m_s->Window()->isVisible());
        QCOMPARE(dlg.Result(), 0);
        QVERIFY(dlg.m_link.IsConnected());
    }

    // The moving actuator's fields and bar show the chunks finished so far;
    // its counter is not read back from them.
    void PositionFollowsTheChunks() {
        m_s->WriteConfig(R"(1.pos:"X stage";0;10;"mm";1000;0;0)");
        CActuatorDlg& dlg = m_s->OpenConnected();
        m_s->Type(IDC_MOVE_STEPS, "500");
        QStringList steps, units;
        QList<int> bars;
        m_s->AtEverySleep([&](std::size_t) {
            steps << m_s->Text(IDC_POS_STEPS[0]);
            units << m_s->Text(IDC_POS_UNITS[0]);
            bars << m_s->Slider(IDC_BAR[0])->value();
            dlg.UpdateData(true);
            QCOMPARE(dlg.m_nPos[0], 500);
        });
        m_s->Click(IDC_GO);
        m_s->AtEverySleep(nullptr);
        QCOMPARE(steps, (QStringList{"0", "100", "200", "300", "400"}));
        QCOMPARE(units, (QStringList{"0mm", "1mm", "2mm", "3mm", "4mm"}));
        QCOMPARE(bars, (QList<int>{0, 10, 20, 30, 40}));
        QCOMPARE(m_s->Text(IDC_POS_STEPS[0]), QStringLiteral("500"));
        QCOMPARE(m_s->Text(IDC_POS_UNITS[0]), QStringLiteral("5mm"));
        QCOMPARE(m_s->Slider(IDC_BAR[0])->value(), 50);
    }
};

int RunStopTests(int argc, char** argv) {
    StopTest t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace steprig::test

#include "StopTest.moc"
