// The journal's start as the window shows it: the question after the window
// has opened and what each answer leaves, the second program's notice, an
// unreadable journal, and the moves recorded.
#include "FakeOperator.h"
#include "GuiTests.h"
#include "WindowTestClass.h"
#include "files/DurableFiles.h"
#include "journal/PositionJournal.h"
#include "res/Resource.h"
#include "rig/PositionDoubts.h"
#include "ui/ActuatorDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <memory>

#include <string>

namespace steprig::test {

namespace {

constexpr char kConfig[] = "1.pos:\"X\";-25;25;\"mm\";50000;0;0\n";

// The state folder is named after the program, as the settings are.
std::string Folder(WindowSession& s) {
    return s.m_dir.filePath(QStringLiteral("state/") + QCoreApplication::applicationName())
        .toStdString();
}

std::string JournalBytes(WindowSession& s) {
    QFile f(QString::fromStdString(InFolder(Folder(s), PositionJournal::kJournalName)));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// The table the window builds from kConfig (or from no config.txt).
CActuatorTable TableOf(bool withConfig) {
    CActuatorTable t;
    if (withConfig) {
        t.m_dMin[0] = -25;
        t.m_dMax[0] = 25;
        t.m_nRange[0] = 50000;
        t.m_nHome[0] = 0;
        t.m_nBacklash[0] = 0;
    }
    return t;
}

// A journal as a session left it: actuator 1 at 1200, 2 at -40; the next
// chunk of actuator 1 in flight when `inFlight`.
void LeaveJournal(WindowSession& s, const CActuatorTable& table, bool inFlight) {
    FakeOperator op;
    PositionJournal j(table, op);
    QVERIFY(j.Open(Folder(s)) == PositionJournal::Ownership::Owner);
    const int p[kActuators] = {1200, -40, 0, 0};
    j.Adopt(p);
    if (inFlight)
        j.ChunkInFlight(0, 1200, 1300);
}

} // namespace

class JournalStartTest : public WindowTestClass {
    Q_OBJECT

private slots:
    void Question_data() {
        QTest::addColumn<bool>("inFlight");
        QTest::addColumn<bool>("otherTable");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("pos1");
        const QString stood = "When Steprig last ended, the actuators stood at ";
        QTest::newRow("Yes") << false << false << true
                             << stood + "1200,-40,0,0.\nTake these positions?"
                             << "1200";
        QTest::newRow("No") << false << false << false
                            << stood + "1200,-40,0,0.\nTake these positions?"
                            << "0";
        QTest::newRow("in flight, Yes")
            << true << false << true
            << stood + "1300,-40,0,0.\nActuator #1 was moving: it stands between 1200 and "
                       "1300.\nTake these positions?"
            << "1300";
        QTest::newRow("another table, Yes")
            << false << true << true
            << stood + "1200,-40,0,0.\nconfig.txt has changed since then.\nTake these positions?"
            << "1200";
    }
    void Question() {
        QFETCH(bool, inFlight);
        QFETCH(bool, otherTable);
        QFETCH(bool, yes);
        QFETCH(QString, question);
        QFETCH(QString, pos1);
        WindowSession& s = *m_s;
        s.WriteConfig(kConfig);
        LeaveJournal(s, TableOf(!otherTable), inFlight);
        s.m_answers.push_back(yes ? IDYES : IDNO);
        s.Open();
        QCOMPARE(s.m_boxes.size(), size_t(1));
        QCOMPARE(QString::fromStdString(s.m_boxes[0].text), question);
        QCOMPARE(s.m_boxes[0].caption, QCoreApplication::applicationName().toStdString());
        QVERIFY(s.m_boxes[0].type == MB_YESNO);
        QCOMPARE(s.Text(IDC_POS_STEPS[0]), pos1);
        QCOMPARE(s.Text(IDC_POS_STEPS[1]), yes ? QStringLiteral("-40") : QStringLiteral("0"));
        QCOMPARE(s.m_dlg->m_nPos[0], pos1.toInt());
        // The answer is recorded: the journal holds the counters, nothing in
        // flight, on this table.
        const JournalRead r = ReadJournal(JournalBytes(s));
        QVERIFY(r.status == JournalStatus::Ok);
        QCOMPARE(r.state.axis, -1);
        QCOMPARE(r.state.pos[0], pos1.toInt());
        QVERIFY(r.state.table == StampOf(s.m_dlg->m_table));
    }

    // The message about config.txt comes first, then the question.
    void AfterTheConfigMessage() {
        WindowSession& s = *m_s;
        s.WriteConfig(std::string(kConfig) + "2.pos:\"Y\";1;1;\"mm\";100;0;0\n");
        LeaveJournal(s, TableOf(true), false);
        s.Open();
        QCOMPARE(s.m_boxes.size(), size_t(2));
        QVERIFY(s.m_boxes[0].type == MB_OK);
        QVERIFY(s.m_boxes[1].type == MB_YESNO);
    }

    void NoQuestionAtTheHomes() {
        WindowSession& s = *m_s;
        s.WriteConfig(kConfig);
        {
            FakeOperator op;
            const CActuatorTable table = TableOf(true);
            PositionJournal j(table, op);
            QVERIFY(j.Open(Folder(s)) == PositionJournal::Ownership::Owner);
            const int homes[kActuators] = {};
            j.Adopt(homes);
        }
        s.Open();
        QCOMPARE(s.BoxTexts(), std::vector<std::string>{});
    }

    // While another program holds the journal the window says so and refuses
    // to connect, sending nothing; once the other has ended, Connect takes
    // the journal and starts from its positions.
    void SecondProgram() {
        WindowSession& s = *m_s;
        FakeOperator op;
        CActuatorTable table;
        auto first = std::make_unique<PositionJournal>(table, op);
        QVERIFY(first->Open(Folder(s)) == PositionJournal::Ownership::Owner);
        const int p[kActuators] = {5, 6, 7, 8};
        first->Adopt(p);
        const std::string before = JournalBytes(s);

        s.Open();
        QCOMPARE(s.BoxTexts(), std::vector<std::string>{kJournalHeldElsewhere});
        s.Connect();
        QCOMPARE(s.BoxTexts(),
                 (std::vector<std::string>{kJournalHeldElsewhere, kJournalHeldAtConnect}));
        QVERIFY(!s.m_dlg->m_rig.IsConnected());
        QVERIFY(s.m_peer->Bytes().empty());
        QCOMPARE(JournalBytes(s), before);

        first.reset();
        s.Connect();
        QVERIFY(s.m_dlg->m_rig.IsConnected());
        QCOMPARE(s.m_boxes.size(), size_t(2)); // certain positions are taken unasked
        QCOMPARE(s.Text(IDC_POS_STEPS[0]), QStringLiteral("5"));
        s.Click(IDC_GO);
        QCOMPARE(s.m_dlg->m_nPos[0], 105);
        QCOMPARE(ReadJournal(JournalBytes(s)).state.pos[0], 105);
    }

    void GoIsRecorded() {
        WindowSession& s = *m_s;
        s.OpenConnected();
        s.Click(IDC_GO);
        const JournalRead r = ReadJournal(JournalBytes(s));
        QVERIFY(r.status == JournalStatus::Ok);
        QCOMPARE(r.state.pos[0], 100);
        QCOMPARE(r.state.axis, -1);
        QVERIFY(s.m_boxes.empty());
    }

    // A journal that cannot be read is a doubt put to the operator; No
    // leaves the file as it is and every position marked.
    void UnreadableJournal() {
        WindowSession& s = *m_s;
        QVERIFY(MakeFolders(Folder(s)).ok);
        QFile f(QString::fromStdString(InFolder(Folder(s), PositionJournal::kJournalName)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("SRJ1 1 broken");
        f.close();
        s.m_answers.push_back(IDNO);
        s.Open();
        QCOMPARE(s.BoxTexts(), std::vector<std::string>{"The saved positions could not be read: "
                                                        "it holds no whole record.\n"
                                                        "Take these positions?"});
        QCOMPARE(s.Text(IDC_POS_STEPS[0]), QStringLiteral("0"));
        for (int k = 0; k < kActuators; ++k)
            QVERIFY2(s.Text(IDC_POS_UNITS[k]).endsWith(QString(kDoubtMark)),
                     qPrintable(s.Text(IDC_POS_UNITS[k])));
        QCOMPARE(JournalBytes(s), std::string("SRJ1 1 broken"));
    }

    // The system menu's "Define a position..." dialog says where one
    // actuator stands: its mark goes, the others stay marked, nothing is
    // sent and the move log records it.
    void DefineClearsOneDoubt() {
        WindowSession& s = *m_s;
        QVERIFY(MakeFolders(Folder(s)).ok);
        QFile f(QString::fromStdString(InFolder(Folder(s), PositionJournal::kJournalName)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a journal\n");
        f.close();
        s.m_answers.push_back(IDNO);
        CActuatorDlg& dlg = s.Open();
        bool filled = false;
        QTimer operatorSteps;
        operatorSteps.setInterval(10);
        connect(&operatorSteps, &QTimer::timeout, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || box == s.Window() || filled)
                return;
            const QList<QLineEdit*> fields = box->findChildren<QLineEdit*>();
            if (fields.size() != 2)
                return;
            filled = true;
            fields[0]->setText("2");
            fields[1]->setText("250");
            for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
                if (b->text() == "OK")
                    QTest::mouseClick(b, Qt::LeftButton);
        });
        operatorSteps.start();
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [&] {
            if (QWidget* box = QApplication::activeModalWidget(); box && box != s.Window())
                box->close();
        });
        guard.start(5000);
        dlg.OnSysCommand(IDM_DEFINE);
        operatorSteps.stop();
        QVERIFY(filled);
        QCOMPARE(dlg.m_nPos[1], 250);
        QCOMPARE(s.Text(IDC_POS_STEPS[1]), QStringLiteral("250"));
        QVERIFY2(!s.Text(IDC_POS_UNITS[1]).endsWith(QString(kDoubtMark)),
                 qPrintable(s.Text(IDC_POS_UNITS[1])));
        QVERIFY(s.Text(IDC_POS_UNITS[0]).endsWith(QString(kDoubtMark)));
        const JournalRead r = ReadJournal(JournalBytes(s));
        QVERIFY(r.status == JournalStatus::Ok);
        QCOMPARE(r.state.pos[1], 250);
        QFile log(QString::fromStdString(InFolder(Folder(s), PositionJournal::kMoveLogName)));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("Define #2 at 250  nothing sent  0 steps  done"));
    }
};

int RunJournalStartTests(int argc, char** argv) {
    JournalStartTest t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace steprig::test

#include "JournalStartTest.moc"
