// The window's commands against a controller on a test pseudo-terminal.

#include "GuiTests.h"
#include "WindowTestClass.h"
#include "fw/qt/DialogWindow.h"
#include "link/PortNames.h"
#include "res/Resource.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <memory>

namespace steprig::test {

namespace {

// The bytes as the peer's Hex() shows them: four bytes, space-separated, 11 characters, which is
// why Exit reads the last 11 characters for the disconnect.
constexpr char kConnectBytes[] = "40 52 C0 D2";
constexpr char kDisconnectBytes[] = "40 72 C0 F2";
constexpr char kResetQuestion[] = "Do you want to reset all positions?";

// Connected shows as GO and Reset enabled and the Connect button reading "Disconnect";
// ShowsNotConnected asks the opposite of all three.
bool ShowsConnected(WindowSession& s) {
    return s.Button(IDC_GO)->isEnabled() && s.Button(IDC_RESET)->isEnabled() &&
           s.Text(IDC_CONNECT) == "Disconnect";
}

bool ShowsNotConnected(WindowSession& s) {
    return !s.Button(IDC_GO)->isEnabled() && !s.Button(IDC_RESET)->isEnabled() &&
           s.Text(IDC_CONNECT) == "Connect";
}

} // namespace

class CommandTest : public WindowTestClass {
    Q_OBJECT

private slots:
    // Port 0 is pointed at a path in the test directory that does not exist, so Connect fails with
    // one MB_OK box captioned with the application's name and ending with that path, and the
    // window stays not connected.
    void ConnectToMissingPortFails() {
        SetPortDevice(0, m_s->m_dir.filePath("no-such-tty").toStdString());
        m_s->Open();
        m_s->Click(IDC_CONNECT);
        QCOMPARE(m_s->m_boxes.size(), size_t(1));
        QCOMPARE(m_s->m_boxes[0].text,
                 "Can't connect to device.\nCheck power, cable and port selection\n" +
                     m_s->m_dir.filePath("no-such-tty").toStdString() + ": no such device.");
        QCOMPARE(m_s->m_boxes[0].caption, QCoreApplication::applicationName().toStdString());
        QCOMPARE(m_s->m_boxes[0].type, unsigned(MB_OK));
        QVERIFY(ShowsNotConnected(*m_s));
    }

    // The same button connects and disconnects: the second click appends the disconnect bytes to
    // the connect bytes, with no message box.
    void ConnectThenDisconnect() {
        m_s->Open();
        m_s->Connect();
        QCOMPARE(m_s->m_peer->Hex(), QString(kConnectBytes).toStdString());
        QVERIFY(ShowsConnected(*m_s));
        m_s->Click(IDC_CONNECT);
        QCOMPARE(m_s->m_peer->Hex(), std::string(kConnectBytes) + " " + kDisconnectBytes);
        QVERIFY(ShowsNotConnected(*m_s));
        QVERIFY(m_s->m_boxes.empty());
    }

    // GO through the window's own controls: the amount typed into a field
    // (which also picks "unit" or "step"), the mode and actuator buttons.
    void Go_data() {
        // Columns: config text (empty keeps the default), actuator index, the field given the
        // amount, the mode button, the counter before the move, the moves expected as
        // "actuator:steps" pairs, and the step and unit fields expected after.
        QTest::addColumn<QString>("config");
        QTest::addColumn<int>("actuator");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("startPos");
        QTest::addColumn<QString>("moves");
        QTest::addColumn<QString>("posSteps");
        QTest::addColumn<QString>("posUnits");
        QTest::newRow("incremental steps")
            << "" << 0 << IDC_MOVE_STEPS << "250" << IDC_INCREMENTAL << 0 << "0:250"
            << "250"
            << "250";
        // Absolute from 200 to 500 sends the difference, 300 steps.
        QTest::newRow("absolute steps")
            << "" << 1 << IDC_MOVE_STEPS << "500" << IDC_ABSOLUTE << 200 << "1:300"
            << "500"
            << "500";
        // 5.5 units gives a move of 5 steps; the fraction is dropped, not rounded.
        QTest::newRow("incremental units truncate")
            << "" << 2 << IDC_MOVE_UNITS << "5.5" << IDC_INCREMENTAL << 0 << "2:5"
            << "5"
            << "5";
        // Absolute -3.5 units from 0 likewise becomes -3, toward zero.
        QTest::newRow("absolute units")
            << "" << 3 << IDC_MOVE_UNITS << "-3.5" << IDC_ABSOLUTE << 0 << "3:-3"
            << "-3"
            << "-3";
        // 20000 steps from 0 is cut to 10000, the limit under the default config.
        QTest::newRow("clamped to the limit")
            << "" << 0 << IDC_MOVE_STEPS << "20000" << IDC_INCREMENTAL << 0 << "0:10000"
            << "10000"
            << "10000";
        // An absolute move to where the actuator already stands sends no move at all.
        QTest::newRow("absolute to where it stands")
            << "" << 0 << IDC_MOVE_STEPS << "0" << IDC_ABSOLUTE << 0 << ""
            << "0"
            << "0";
        // 50 mm over 50000 steps is 1000 steps per mm, so 1.5 mm is 1500 steps, sent as 1520 and
        // then -20: the move overshoots by the backlash of 20 and comes back, leaving the counter
        // at 1500.
        QTest::newRow("units with backlash")
            << R"(1.pos:"X stage";-25;25;"mm";50000;0;20)" << 0 << IDC_MOVE_UNITS << "1.5"
            << IDC_INCREMENTAL << 0 << "0:1520 0:-20"
            << "1500"
            << "1.5mm";
    }
    void Go() {
        QFETCH(QString, config);
        QFETCH(int, actuator);
        QFETCH(int, field);
        QFETCH(QString, amount);
        QFETCH(int, mode);
        QFETCH(int, startPos);
        QFETCH(QString, moves);
        QFETCH(QString, posSteps);
        QFETCH(QString, posUnits);
        m_s->WriteConfig(config.toStdString());
        // The counter is set directly and refreshed so the window shows the start position before
        // the move.
        CActuatorDlg& dlg = m_s->OpenConnected();
        dlg.m_nPos[actuator] = startPos;
        dlg.RefreshPositions();
        // Actuator, then mode, then amount, then GO, as a user would.
        m_s->Click(IDC_ACTUATOR[actuator]);
        m_s->Click(mode);
        m_s->Type(field, amount);
        m_s->Click(IDC_GO);
        QCOMPARE(MovesText(m_s->m_peer->Moves()), moves);
        QCOMPARE(m_s->Text(IDC_POS_STEPS[actuator]), posSteps);
        QCOMPARE(m_s->Text(IDC_POS_UNITS[actuator]), posUnits);
        // The counter ends as the step field shows it, so the field reports what was moved.
        QCOMPARE(dlg.m_nPos[actuator], posSteps.toInt());
        QVERIFY(ShowsConnected(*m_s));
        QVERIFY(m_s->m_boxes.empty());
    }

    // The keyboard selects an amount field's text as it enters; picking the
    // field's kind on the way in must leave that selection, so that what is
    // typed replaces the old amount ("1", "100") instead of joining it.
    void KeyboardIntoAFieldTypesOverIt_data() {
        // Columns: the widget holding the focus first, whether Shift+Tab is used, the field
        // reached, the text typed and the move expected on actuator #1.
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("moves");
        QTest::newRow("Tab into units") << IDC_STEP << false << IDC_MOVE_UNITS << "7"
                                        << "0:7";
        QTest::newRow("Tab into steps") << IDC_MOVE_UNITS << false << IDC_MOVE_STEPS << "30"
                                        << "0:30";
        QTest::newRow("Shift+Tab into units") << IDC_MOVE_STEPS << true << IDC_MOVE_UNITS << "7"
                                              << "0:7";
        QTest::newRow("Shift+Tab into steps") << IDC_INCREMENTAL << true << IDC_MOVE_STEPS << "30"
                                              << "0:30";
    }
    void KeyboardIntoAFieldTypesOverIt() {
        QFETCH(int, from);
        QFETCH(bool, backwards);
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QString, moves);
        m_s->OpenConnected();
        m_s->Click(IDC_INCREMENTAL);
        // A starting button is clicked before it gets the focus; starting from IDC_STEP makes step
        // the current kind, so tabbing into the units field must change it.
        if (from == IDC_STEP || from == IDC_INCREMENTAL)
            m_s->Click(from);
        // The window is made active so setFocus gives the start widget the keyboard focus, which
        // the next check confirms.
        m_s->Window()->activateWindow();
        QWidget* start = from == IDC_MOVE_UNITS || from == IDC_MOVE_STEPS
                             ? static_cast<QWidget*>(m_s->Edit(from))
                             : static_cast<QWidget*>(m_s->Button(from));
        start->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), start);
        // The field's text before the Tab must come out wholly selected after it, showing the kind
        // change kept the selection.
        const QString before = m_s->Text(field);
        QTest::keyClick(start, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QLineEdit* edit = m_s->Edit(field);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
        QCOMPARE(edit->selectedText(), before);
        // Kind 0 is units and 1 is steps, the same mapping as in ClickingIntoAFieldPicksItsKind.
        QCOMPARE(m_s->m_dlg->m_nMoveKind, field == IDC_MOVE_UNITS ? 0 : 1);
        // Typing replaces the selection, so the field holds only the typed text, and GO moves
        // actuator #1 by exactly that amount in incremental mode.
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), typed);
        m_s->Click(IDC_GO);
        QCOMPARE(MovesText(m_s->m_peer->Moves()), moves);
        QVERIFY(m_s->m_boxes.empty());
    }

    // Putting the values back leaves a field that already shows its value as
    // it is, selection and caret included; a field whose value changed shows
    // the new one.
    void PuttingValuesBackLeavesUnchangedFieldsAlone() {
        // The units field has the focus and its first character selected, and the steps field a
        // caret at 2, before the values are written to the window.
        CActuatorDlg& dlg = m_s->Open();
        QLineEdit* units = m_s->Edit(IDC_MOVE_UNITS);
        QLineEdit* steps = m_s->Edit(IDC_MOVE_STEPS);
        units->setFocus(Qt::OtherFocusReason);
        units->setSelection(0, 1);
        steps->setCursorPosition(2);
        dlg.m_nMoveSteps = 250;
        QVERIFY(dlg.UpdateData(false));
        QCOMPARE(units->text(), QStringLiteral("1"));
        QCOMPARE(units->selectedText(), QStringLiteral("1"));
        QCOMPARE(steps->text(), QStringLiteral("250"));
        // A second write with an unchanged 250 must not rewrite the field, or the caret set just
        // before would be lost.
        dlg.m_nMoveSteps = 250;
        steps->setCursorPosition(2);
        QVERIFY(dlg.UpdateData(false));
        QCOMPARE(steps->cursorPosition(), 2);
    }

    void ClickingIntoAFieldPicksItsKind_data() {
        QTest::addColumn<int>("startKind");
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("checked");
        // The third row checks that a field already matching the kind keeps it.
        QTest::newRow("steps field while unit") << 0 << IDC_MOVE_STEPS << IDC_STEP;
        QTest::newRow("units field while step") << 1 << IDC_MOVE_UNITS << IDC_UNIT;
        QTest::newRow("steps field while step") << 1 << IDC_MOVE_STEPS << IDC_STEP;
    }
    void ClickingIntoAFieldPicksItsKind() {
        QFETCH(int, startKind);
        QFETCH(int, field);
        QFETCH(int, checked);
        m_s->Open();
        m_s->Click(startKind == 0 ? IDC_UNIT : IDC_STEP);
        // The focus goes to the window first, so the click is a real entry into the field.
        m_s->Window()->setFocus();
        QTest::mouseClick(m_s->Edit(field), Qt::LeftButton);
        QVERIFY(m_s->Button(checked)->isChecked());
        QCOMPARE(m_s->m_dlg->m_nMoveKind, checked == IDC_UNIT ? 0 : 1);
    }

    // A bad amount: one message, the focus and the typed text left in the
    // field, and nothing sent: the values after the field were not taken.
    void BadAmountIsReportedOnce_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("letters in units") << IDC_MOVE_UNITS << "abc"
                                          << "Please enter a number.";
        QTest::newRow("fraction in steps") << IDC_MOVE_STEPS << "2.5"
                                           << "Please enter an integer.";
        // Eleven digits overflow int and are refused like a fraction.
        QTest::newRow("steps beyond int") << IDC_MOVE_STEPS << "99999999999"
                                          << "Please enter an integer.";
        // A letter O among digits is not read as a zero.
        QTest::newRow("a letter O for a zero") << IDC_MOVE_STEPS << "2O0"
                                               << "Please enter an integer.";
    }
    void BadAmountIsReportedOnce() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        m_s->OpenConnected();
        m_s->Type(field, text);
        m_s->Click(IDC_GO);
        // Exactly one box: the fields after the bad one were not checked as well.
        QCOMPARE(m_s->BoxTexts(), std::vector<std::string>{message.toStdString()});
        QCOMPARE(m_s->Window()->focusWidget(), m_s->Edit(field));
        QCOMPARE(m_s->Text(field), text);
        QCOMPARE(m_s->m_peer->Hex(), std::string());
        QCOMPARE(m_s->Text(IDC_POS_STEPS[0]), QStringLiteral("0"));
        QVERIFY(ShowsConnected(*m_s));
        // Leaving and coming back to the window raises no new message.
        m_s->Window()->activateWindow();
        QCoreApplication::processEvents();
        QCOMPARE(m_s->m_boxes.size(), size_t(1));
    }

    // The position fields show the counters and are never read back: what
    // a field holds (during a move it shows where the actuator stands) does
    // not become a counter when the values are taken, even if it is junk.
    void PositionFieldsAreOutputOnly() {
        // Reading the window (UpdateData(true)) keeps counters 0 and 250 although the fields hold
        // 777 and "junk", and raises no box; refreshing rewrites the fields from the counters.
        CActuatorDlg& dlg = m_s->Open();
        dlg.m_nPos[1] = 250;
        dlg.RefreshPositions();
        QCOMPARE(m_s->Text(IDC_POS_STEPS[1]), QStringLiteral("250"));
        m_s->Edit(IDC_POS_STEPS[0])->setText(QStringLiteral("777"));
        m_s->Edit(IDC_POS_STEPS[1])->setText(QStringLiteral("junk"));
        QVERIFY(dlg.UpdateData(true));
        QCOMPARE(dlg.m_nPos[0], 0);
        QCOMPARE(dlg.m_nPos[1], 250);
        QVERIFY(m_s->m_boxes.empty());
        dlg.RefreshPositions();
        QCOMPARE(m_s->Text(IDC_POS_STEPS[0]), QStringLiteral("0"));
        QCOMPARE(m_s->Text(IDC_POS_STEPS[1]), QStringLiteral("250"));
    }

    // The choices made after typing the bad amount are not taken either:
    // Reset then moves at the speed taken last, not at the slider's new one.
    void RefusedGoKeepsTheLastSpeedTaken() {
        // After the refused GO, the Absolute click and speed 100 stay untaken, so the answered
        // Reset below must move at speed 50, the value taken before.
        m_s->OpenConnected();
        m_s->Type(IDC_MOVE_STEPS, "2O0");
        m_s->Click(IDC_ABSOLUTE);
        m_s->Slider(IDC_SPEED)->setValue(100);
        m_s->Click(IDC_GO);
        QCOMPARE(m_s->BoxTexts(), std::vector<std::string>{"Please enter an integer."});
        QCOMPARE(m_s->m_peer->Hex(), std::string());
        // m_answers gives the next message boxes their answers in order; IDYES accepts the reset
        // question.
        m_s->m_answers = {IDYES};
        m_s->Click(IDC_RESET);
        // All stand at home: each actuator gets select, direction and the
        // speed code of speed 50 (4), not of 100 (3).
        QCOMPARE(QString::fromStdString(m_s->m_peer->Hex()),
                 QString("40 6D 40 44 40 56 04 40 4D 40 44 40 56 04 "
                         "C0 ED C0 C4 C0 D6 84 C0 CD C0 C4 C0 D6 84"));
    }

    // Yes moves each actuator back by its counter (100 goes -100, -50 goes +50, those at 0 get 0)
    // and leaves counter 0; No sends nothing and keeps 100.
    void Reset_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("moves");
        QTest::addColumn<QString>("pos");
        QTest::newRow("yes") << IDYES << "0:-100 1:0 2:50 3:0"
                             << "0";
        QTest::newRow("no") << IDNO << ""
                            << "100";
    }
    void Reset() {
        QFETCH(int, answer);
        QFETCH(QString, moves);
        QFETCH(QString, pos);
        CActuatorDlg& dlg = m_s->OpenConnected();
        dlg.m_nPos[0] = 100;
        dlg.m_nPos[2] = -50;
        dlg.RefreshPositions();
        m_s->m_answers = {answer};
        m_s->Click(IDC_RESET);
        // One yes/no box with the reset question, whatever the answer.
        QCOMPARE(m_s->BoxTexts(), std::vector<std::string>{kResetQuestion});
        QCOMPARE(m_s->m_boxes[0].type, unsigned(MB_YESNO));
        QCOMPARE(MovesText(m_s->m_peer->Moves()), moves);
        QCOMPARE(m_s->Text(IDC_POS_STEPS[0]), pos);
    }

    // EXIT (or Enter): home return if wanted, disconnect, store port and
    // speed, close.
    void Exit_data() {
        // Columns: whether connected, the answer to the reset question, whether Enter in a field
        // is used instead of EXIT, the moves expected and actuator #1's counter afterwards.
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<QString>("moves");
        QTest::addColumn<int>("finalPos");
        QTest::newRow("connected, yes") << true << IDYES << false << "0:-100 1:0 2:0 3:0" << 0;
        QTest::newRow("connected, no") << true << IDNO << false << "" << 100;
        QTest::newRow("connected, Enter") << true << IDNO << true << "" << 100;
        // Not connected, the queued IDYES is never used because no question is asked.
        QTest::newRow("not connected") << false << IDYES << false << "" << 100;
    }
    void Exit() {
        QFETCH(bool, connected);
        QFETCH(int, answer);
        QFETCH(bool, byEnter);
        QFETCH(QString, moves);
        QFETCH(int, finalPos);
        CActuatorDlg& dlg = connected ? m_s->OpenConnected() : m_s->Open();
        dlg.m_nPos[0] = 100;
        dlg.RefreshPositions();
        // The port index and speed picked here are what the stored settings must hold after
        // leaving.
        m_s->Combo(IDC_PORT)->setCurrentIndex(2);
        m_s->Slider(IDC_SPEED)->setValue(80);
        m_s->m_answers = {answer};
        // Enter in a field; a push button with the focus would take it itself.
        if (byEnter) {
            // The click puts the focus in the steps field, so Return reaches the field rather than
            // a push button; the test then waits for the request the key started to end.
            QTest::mouseClick(m_s->Edit(IDC_MOVE_STEPS), Qt::LeftButton);
            QTest::keyClick(m_s->Edit(IDC_MOVE_STEPS), Qt::Key_Return);
            m_s->WaitForRequestEnd();
        }
        if (!byEnter)
            m_s->Click(IDC_EXIT);
        if (connected) {
            QCOMPARE(m_s->BoxTexts(), std::vector<std::string>{kResetQuestion});
            QCOMPARE(MovesText(m_s->m_peer->Moves()), moves);
            const std::string hex = m_s->m_peer->Hex();
            // The disconnect bytes are the last 11 characters, after any home moves.
            QCOMPARE(hex.substr(hex.size() - 11), std::string(kDisconnectBytes));
        } else {
            QVERIFY(m_s->m_boxes.empty());
        }
        // Leaving by EXIT or Enter ends the dialog with IDOK and hides the window.
        QCOMPARE(dlg.Result(), IDOK);
        QVERIFY(!m_s->Window()->isVisible());
        // Reading the window back after the home return keeps the counters.
        QCOMPARE(dlg.m_nPos[0], finalPos);
        QCOMPARE(m_s->StoredSetting("port").toInt(), 2);
        QCOMPARE(m_s->StoredSetting("speed").toInt(), 80);
    }

    // The reset question comes first, then the bad number is found; the dialog is not ended
    // (result 0) yet it already shows not connected, and the stored speed reads 50.
    void ExitWithBadFieldStaysOpen() {
        m_s->OpenConnected();
        m_s->Type(IDC_MOVE_UNITS, "x");
        m_s->Click(IDC_EXIT);
        QCOMPARE(m_s->BoxTexts(),
                 (std::vector<std::string>{kResetQuestion, "Please enter a number."}));
        QCOMPARE(m_s->m_dlg->Result(), 0);
        QVERIFY(ShowsNotConnected(*m_s));
        QCOMPARE(m_s->StoredSetting("speed").toInt(), 50);
    }

    // Esc, the close box and the system menu's Close leave without a word:
    // no question, no byte, nothing stored.
    void CancelStoresNothing_data() {
        // 0 is Esc, 1 the close box and 2 the system menu's Close.
        QTest::addColumn<int>("how");
        QTest::newRow("Esc") << 0;
        QTest::newRow("close box") << 1;
        QTest::newRow("system menu") << 2;
    }
    void CancelStoresNothing() {
        QFETCH(int, how);
        CActuatorDlg& dlg = m_s->OpenConnected();
        m_s->Slider(IDC_SPEED)->setValue(80);
        if (how == 0)
            QTest::keyClick(m_s->Window(), Qt::Key_Escape);
        else if (how == 1)
            m_s->Window()->close();
        else
            dlg.OnSysCommand(SC_CLOSE);
        // All three end the dialog with IDCANCEL and ask nothing.
        QCOMPARE(dlg.Result(), IDCANCEL);
        QVERIFY(m_s->m_boxes.empty());
        // The dialog is destroyed and the port closed before the peer is read, so any byte sent on
        // the way out would show; none may.
        m_s->m_dlg.reset();
        m_s->m_port.Close();
        QCOMPARE(m_s->m_peer->Hex(), std::string());
        // Neither setting is stored, so both read back invalid.
        QVERIFY(!m_s->StoredSetting("speed").isValid());
        QVERIFY(!m_s->StoredSetting("port").isValid());
    }

    // A controller that stops answering: the link gives up with its own
    // message and the window falls back to the not-connected state. The
    // window shows that state and the position kept (the chunk in flight
    // counts) already while the message is up, then asks about the chunk
    // the give-up left in doubt.
    void GiveUpDuringGo() {
        m_s->OpenConnected();
        m_s->Type(IDC_MOVE_STEPS, "250");
        // The clock's slice step is raised to 500 ms for the give-up and put back to 1 before
        // connecting again.
        m_s->m_clock.m_sliceStepMs = 500;
        m_s->m_peer->FallSilent();
        bool notConnectedBehind = false;
        QString posBehind;
        // The hook runs as each box is shown, so it sees the window while a box is up; the later
        // box overwrites what the first one set.
        m_s->m_onBox = [&](const MessageBoxCall&) {
            notConnectedBehind = ShowsNotConnected(*m_s);
            posBehind = m_s->Text(IDC_POS_STEPS[0]);
        };
        m_s->Click(IDC_GO);
        m_s->m_onBox = nullptr;
        QVERIFY(notConnectedBehind);
        // 100 is the chunk in flight counted in, the upper end named in the second box; the field
        // still shows it afterwards.
        QCOMPARE(posBehind, QStringLiteral("100"));
        QCOMPARE(m_s->Text(IDC_POS_STEPS[0]), QStringLiteral("100"));
        // Two boxes: the give-up message, then the question about the chunk in doubt.
        QCOMPARE(m_s->m_boxes.size(), size_t(2));
        QVERIFY2(m_s->m_boxes[0].text.find("does not answer") != std::string::npos,
                 m_s->m_boxes[0].text.c_str());
        QVERIFY2(m_s->m_boxes[1].text.find("Actuator #1 was moving: it stands between 0 and "
                                           "100.\nTake these positions?") != std::string::npos,
                 m_s->m_boxes[1].text.c_str());
        QVERIFY(ShowsNotConnected(*m_s));
        // The link itself is closed, not only the buttons.
        QVERIFY(!m_s->m_dlg->m_link.IsConnected());
        // Connecting again works.
        m_s->m_clock.m_sliceStepMs = 1;
        m_s->Click(IDC_CONNECT);
        QVERIFY(ShowsConnected(*m_s));
    }
};

// Runs every slot of CommandTest with the given arguments; qExec returns the number of failed
// tests.
int RunCommandTests(int argc, char** argv) {
    CommandTest t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace steprig::test

#include "CommandTest.moc"
