// "Save" and "Read" through answered file dialogs.

#include "GuiTests.h"
#include "WindowTestClass.h"
#include "res/Resource.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

namespace steprig::test {

// Each slot drives the window through the session m_s: paths queued in m_filePaths answer the file
// dialogs in turn, m_fileCalls records every dialog request, and m_answers and m_boxes or BoxTexts
// answer and collect the message boxes.
class PositionFileTest : public WindowTestClass {
    Q_OBJECT

    std::string PathOf(const char* name) { return m_s->m_dir.filePath(name).toStdString(); }

private slots:
    void SaveWritesTheFourCounters() {
        CActuatorDlg& dlg = m_s->Open();
        // A negative counter and one of 20000 show that the values are written as they stand, in
        // panel order, each followed by CR LF.
        const int pos[4] = {120, 0, -35, 20000};
        for (int k = 0; k < 4; ++k)
            dlg.m_nPos[k] = pos[k];
        m_s->m_filePaths = {PathOf("set.txt")};
        m_s->Click(IDC_SAVE);
        QCOMPARE(m_s->m_fileCalls.size(), size_t(1));
        const FileDialogCall& call = m_s->m_fileCalls[0];
        QVERIFY(!call.open);
        QCOMPARE(call.fileName, std::string("*.txt"));
        QCOMPARE(call.filter, std::string("*.txt"));
        QCOMPARE(call.defExt, std::string("txt"));
        // Saving over an existing file has to ask first, so the save dialog must carry the
        // overwrite prompt.
        QVERIFY(call.flags & OFN_OVERWRITEPROMPT);
        QFile f(QString::fromStdString(PathOf("set.txt")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("120\r\n0\r\n-35\r\n20000\r\n"));
        QVERIFY(m_s->m_boxes.empty());
    }

    void SaveCancelledWritesNothing() {
        m_s->Open();
        // No path is queued, so the dialog comes back without a file: it is still asked exactly
        // once, and no .txt file appears in the directory.
        m_s->Click(IDC_SAVE);
        QCOMPARE(m_s->m_fileCalls.size(), size_t(1));
        QCOMPARE(QDir(m_s->m_dir.path()).entryList({"*.txt"}, QDir::Files).size(), 0);
    }

    void SaveIntoMissingFolderIsReported() {
        m_s->Open();
        // The folder does not exist in the test directory, so creating the file fails and exactly
        // one box reports it.
        m_s->m_filePaths = {PathOf("no-such-folder/set.txt")};
        m_s->Click(IDC_SAVE);
        QCOMPARE(m_s->BoxTexts(), std::vector<std::string>{"Can't create file"});
    }

    void Read_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("moves");
        QTest::addColumn<QString>("pos3");
        const QString question = "Set positions to 120,0,-35,10000 ?";
        // The file holds 25000 as the fourth counter, but the question and the moves both show it
        // as 10000; answering No leaves panel 4 at 0.
        QTest::newRow("connected, yes")
            << true << IDYES << QStringList{question} << "0:120 1:0 2:-35 3:10000"
            << "10000";
        QTest::newRow("connected, no") << true << IDNO << QStringList{question} << ""
                                       << "0";
        // When not connected, Read asks nothing and sends nothing, even with Yes queued, and the
        // positions stay at 0.
        QTest::newRow("not connected") << false << IDYES << QStringList{} << ""
                                       << "0";
    }
    void Read() {
        QFETCH(bool, connected);
        QFETCH(int, answer);
        QFETCH(QStringList, boxes);
        QFETCH(QString, moves);
        QFETCH(QString, pos3);
        QFile f(QString::fromStdString(PathOf("set.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("120\r\n0\r\n-35\r\n25000\r\n");
        f.close();
        // The peer is attached before Open in every row, because its Moves() are compared even
        // when the window never connects.
        m_s->AttachPeer();
        m_s->Open();
        if (connected) {
            m_s->Connect();
            // Forget comes after Connect, so that Moves() holds only what the Read sends.
            m_s->m_peer->Forget();
        }
        m_s->m_answers = {answer};
        m_s->m_filePaths = {PathOf("set.txt")};
        m_s->Click(IDC_READ);
        QCOMPARE(m_s->m_fileCalls.size(), size_t(1));
        QVERIFY(m_s->m_fileCalls[0].open);
        QVERIFY(m_s->m_fileCalls[0].flags & OFN_FILEMUSTEXIST);
        QStringList shown;
        for (const std::string& t : m_s->BoxTexts())
            shown << QString::fromStdString(t);
        QCOMPARE(shown, boxes);
        QCOMPARE(MovesText(m_s->m_peer->Moves()), moves);
        // Only panel 4's step count is compared, because it is the counter that the file's 25000
        // changes.
        QCOMPARE(m_s->Text(IDC_POS_STEPS[3]), pos3);
    }

    void ReadOfMissingFileIsReported() {
        m_s->Open();
        m_s->m_filePaths = {PathOf("gone.txt")};
        m_s->Click(IDC_READ);
        QCOMPARE(m_s->BoxTexts(), std::vector<std::string>{"Can't open file"});
    }
};

// Runs every slot under QTest with the given arguments; a non-zero result means a test failed.
int RunPositionFileTests(int argc, char** argv) {
    PositionFileTest t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace steprig::test

#include "PositionFileTest.moc"
