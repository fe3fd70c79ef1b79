// What the data exchange accepts in a numeric field, and how it writes one;
// and the caret of a field with the focus, which rests when nobody types.

#include "GuiTests.h"
#include "fw/NumberText.h"
#include "fw/qt/CaretRest.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QStyleHints>
#include <QTest>

#include <climits>

namespace steprig::test {

// Qt Test runs each private slot as a test; a slot ending in _data fills a table of rows, and the
// slot of the same name without it runs once per row and reads that row with QFETCH.
class FieldTest : public QObject {
    Q_OBJECT
private slots:
    void IntegerFields_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "100" << true << 100;
        QTest::newRow("signs and spaces") << "  -250 " << true << -250;
        QTest::newRow("plus") << "+7" << true << 7;
        // INT_MIN is taken, while 2147483648 (one past INT_MAX) is refused. An out-of-range
        // integer must therefore fail rather than wrap or clamp.
        QTest::newRow("int limits") << "-2147483648" << true << INT_MIN;
        QTest::newRow("beyond int") << "2147483648" << false << 0;
        QTest::newRow("trailing letters") << "12x" << false << 0;
        QTest::newRow("fraction") << "1.5" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("sign alone") << "-" << false << 0;
    }
    void IntegerFields() {
        QFETCH(QString, text);
        QFETCH(bool, taken);
        QFETCH(int, value);
        const auto v = ParseIntField(text.toStdString());
        QCOMPARE(v.has_value(), taken);
        // A refused text leaves the optional empty, so the value is only read and compared when
        // the row expects one.
        if (taken)
            QCOMPARE(*v, value);
    }

    void NumberFields_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<double>("value");
        QTest::newRow("decimal") << "5.5" << true << 5.5;
        QTest::newRow("spaces and sign") << " -3.5 " << true << -3.5;
        QTest::newRow("exponent") << "1e-3" << true << 0.001;
        QTest::newRow("leading point") << ".25" << true << 0.25;
        QTest::newRow("letters") << "abc" << false << 0.0;
        QTest::newRow("trailing unit") << "2mm" << false << 0.0;
        // 1e400 overflows a double, so it must be refused like inf and nan. Only finite results
        // pass, and hexadecimal text is refused too.
        QTest::newRow("overflow") << "1e400" << false << 0.0;
        QTest::newRow("infinity") << "inf" << false << 0.0;
        QTest::newRow("not a number") << "nan" << false << 0.0;
        QTest::newRow("hexadecimal") << "0x10" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
    }
    void NumberFields() {
        QFETCH(QString, text);
        QFETCH(bool, taken);
        QFETCH(double, value);
        const auto v = ParseDoubleField(text.toStdString());
        QCOMPARE(v.has_value(), taken);
        if (taken)
            QCOMPARE(*v, value);
    }

    void NumbersWrittenWith15Digits_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1.0 << "1";
        QTest::newRow("tenth") << 0.1 << "0.1";
        // One third written with 15 significant digits gives fifteen 3s after the point.
        QTest::newRow("third") << 1.0 / 3 << "0.333333333333333";
        // 123456789012345678 rounds at the fifteenth digit to 1.23456789012346 and is written in
        // exponent form, e+17.
        QTest::newRow("large") << 123456789012345678.0 << "1.23456789012346e+17";
    }
    void NumbersWrittenWith15Digits() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(FormatDoubleField(value)), text);
    }

    // A blinking caret repaints its field twice a second for as long as it
    // has the focus: it rests after a while without input, and blinks again
    // at the desktop's rate on the next key.
    void TheCaretRestsWithoutInputAndBlinksAgainOnAKey() {
        RestCaretWhenIdle();
        QLineEdit edit;
        edit.show();
        edit.setFocus();
        // The first key starts the caret blinking. Its rate is kept in flash so the comparison
        // after the next key can check it returns exactly.
        QTest::keyClick(&edit, Qt::Key_5);
        const int flash = QGuiApplication::styleHints()->cursorFlashTime();
        QVERIFY(flash > 0);
        // A resting caret shows as a flash time of 0. The wait allows kCaretBlinkForMs plus five
        // seconds for timer and event-loop delay.
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::styleHints()->cursorFlashTime(), 0,
                                  kCaretBlinkForMs + 5000);
        QTest::keyClick(&edit, Qt::Key_6);
        // One key must restore the rate at once, hence a plain comparison here and not a retrying
        // one.
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), flash);
        // Both keys reach the field, so resting never swallows the key that wakes the caret.
        QCOMPARE(edit.text(), QStringLiteral("56"));
    }
};

// Runs every test slot of FieldTest with the given arguments and returns QTest's result, which is
// nonzero when any test fails.
int RunFieldTests(int argc, char** argv) {
    FieldTest t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace steprig::test

#include "FieldTest.moc"
