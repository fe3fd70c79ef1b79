// What the window shows when it opens: defaults, "config.txt", the stored
// settings; its layout; the context menu and the About box.

#include "GuiTests.h"
#include "WindowTestClass.h"
#include "fw/qt/DialogUnits.h"
#include "fw/qt/DialogWindow.h"
#include "res/Resource.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <memory>

namespace steprig::test {

namespace {

// Whether the button with this control id is checked.
bool Checked(WindowSession& s, int id) {
    return s.Button(id)->isChecked();
}

// A point of the window that no control covers.
QPoint FreePoint(QWidget* w) {
    // Scans the window on a 3-pixel grid from (1,1), row by row, and returns the first point that
    // no child widget covers; if every point is covered it returns (0,0), which the caller checks
    // again with childAt.
    for (int y = 1; y < w->height(); y += 3)
        for (int x = 1; x < w->width(); x += 3)
            if (!w->childAt(x, y))
                return {x, y};
    return {};
}

} // namespace

class StartupTest : public WindowTestClass {
    Q_OBJECT

private slots:
    // With neither config.txt nor stored settings: the speed is 50, step mode, incremental moves
    // and panel 1 are chosen, and there are 16 ports. Go and Reset stay disabled while not
    // connected, while Read and Save stay usable.
    void DefaultsWithoutConfigOrSettings() {
        m_s->Open();
        WindowSession& s = *m_s;
        QCOMPARE(s.Window()->windowTitle(), QStringLiteral("Steprig"));
        QCOMPARE(s.Slider(IDC_SPEED)->value(), 50);
        QVERIFY(s.Slider(IDC_SPEED)->isEnabled());
        QVERIFY(Checked(s, IDC_STEP) && !Checked(s, IDC_UNIT));
        QVERIFY(Checked(s, IDC_INCREMENTAL) && !Checked(s, IDC_ABSOLUTE));
        QVERIFY(Checked(s, IDC_ACTUATOR[0]));
        QCOMPARE(s.Text(IDC_MOVE_UNITS), QStringLiteral("1"));
        QCOMPARE(s.Text(IDC_MOVE_STEPS), QStringLiteral("100"));
        QCOMPARE(s.Combo(IDC_PORT)->currentText(), QStringLiteral("COM1"));
        QCOMPARE(s.Combo(IDC_PORT)->count(), 16);
        QCOMPARE(s.Combo(IDC_PORT)->itemText(15), QStringLiteral("COM16"));
        QVERIFY(!s.Button(IDC_GO)->isEnabled());
        QVERIFY(!s.Button(IDC_RESET)->isEnabled());
        QVERIFY(s.Button(IDC_READ)->isEnabled() && s.Button(IDC_SAVE)->isEnabled());
        QCOMPARE(s.Text(IDC_CONNECT), QStringLiteral("Connect"));
        // Each panel's default range is -10000 to 10000, so the range field shows 10000 - (-10000)
        // = 20000, and position 0 puts the disabled bar at 50.
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(s.Text(IDC_NAME[k]), QStringLiteral("%1.").arg(k + 1));
            QCOMPARE(s.Text(IDC_MIN[k]), QStringLiteral("-10000"));
            QCOMPARE(s.Text(IDC_MAX[k]), QStringLiteral("10000"));
            QCOMPARE(s.Text(IDC_RANGE[k]), QStringLiteral("20000"));
            QCOMPARE(s.Text(IDC_POS_UNITS[k]), QStringLiteral("0"));
            QCOMPARE(s.Text(IDC_POS_STEPS[k]), QStringLiteral("0"));
            QCOMPARE(s.Slider(IDC_BAR[k])->value(), 50);
            QVERIFY(!s.Slider(IDC_BAR[k])->isEnabled());
            QVERIFY(s.Edit(IDC_NAME[k])->isReadOnly());
        }
        QVERIFY(!s.Edit(IDC_MOVE_UNITS)->isReadOnly());
        QVERIFY(s.m_boxes.empty());
    }

    // In a line "N.pos:" N picks panel N-1, followed by the name, min, max, unit, step count and
    // start position in steps. The position in units is steps times (max - min) over the step
    // count, and the bar is that position's percentage of min..max.
    void ConfiguredPanel_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<int>("panel");
        QTest::addColumn<QStringList>("texts"); // name, min, max, steps, pos units, pos steps
        QTest::addColumn<int>("bar");
        QTest::newRow("X stage") << R"(1.pos:"X stage";-25;25;"mm";50000;0;20)" << 0
                                 << QStringList{"X stage", "-25mm", "25mm", "50000", "0mm", "0"}
                                 << 50;
        // Here 500 * (25 - (-25)) / 50000 = 0.5mm, and (0.5 - (-25)) / 50 puts the bar at 51,
        // while 0 steps in the row before gives 0mm and 50.
        QTest::newRow("home 500") << R"(1.pos:"X stage";-25;25;"mm";50000;500;20)" << 0
                                  << QStringList{"X stage", "-25mm", "25mm",
                                                 "50000",   "0.5mm", "500"}
                                  << 51;
        // A '#' comment line and CR LF endings are accepted. For "Rot", 18000 * 360 / 36000 =
        // 180deg, halfway through 0..360, so the bar is 50.
        QTest::newRow("second entry, CR LF")
            << "# stages\r\n1.pos:\"X\";0;10;\"mm\";1000;0;0\r\n2.pos:\"Rot\";0;360;\"deg\";"
               "36000;18000;-5\r\n"
            << 1 << QStringList{"Rot", "0deg", "360deg", "36000", "180deg", "18000"} << 50;
        // A panel that config.txt does not name keeps all its defaults.
        QTest::newRow("unconfigured panel keeps defaults")
            << R"(1.pos:"X stage";-25;25;"mm";50000;0;20)" << 3
            << QStringList{"4.", "-10000", "10000", "20000", "0", "0"} << 50;
    }
    void ConfiguredPanel() {
        QFETCH(QString, config);
        QFETCH(int, panel);
        QFETCH(QStringList, texts);
        QFETCH(int, bar);
        m_s->WriteConfig(config.toStdString());
        m_s->Open();
        const int ids[] = {IDC_NAME[panel],  IDC_MIN[panel],       IDC_MAX[panel],
                           IDC_RANGE[panel], IDC_POS_UNITS[panel], IDC_POS_STEPS[panel]};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(m_s->Text(ids[i]), texts[i]);
        QCOMPARE(m_s->Slider(IDC_BAR[panel])->value(), bar);
        // Events are processed first, so a report that the window shows after opening would have
        // arrived before the boxes are checked.
        QCoreApplication::processEvents();
        QVERIFY(m_s->m_boxes.empty());
    }

    // A unit like "µm" shows right whether config.txt was written in UTF-8
    // or in a Western code page.
    void UnitEncodings_data() {
        QTest::addColumn<QByteArray>("unit");
        QTest::newRow("UTF-8") << QByteArray("\xc2\xb5m");
        QTest::newRow("Latin-1") << QByteArray("\xb5m");
    }
    // Both file encodings must end up as the same text, with the unit placed right after the
    // number and no space between them.
    void UnitEncodings() {
        QFETCH(QByteArray, unit);
        m_s->WriteConfig("1.pos:\"Z\";0;500;\"" + unit.toStdString() + "\";10000;0;0\n");
        m_s->Open();
        QCOMPARE(m_s->Text(IDC_MIN[0]), QString::fromUtf8("0\xc2\xb5m"));
        QCOMPARE(m_s->Text(IDC_MAX[0]), QString::fromUtf8("500\xc2\xb5m"));
    }

    // A line whose min equals its max is refused. The report comes after the window shows, hence
    // QTRY_COMPARE; it names config.txt, and the panel keeps its defaults.
    void RefusedConfigLineIsReportedOnceShown() {
        m_s->WriteConfig("1.pos:\"Flat\";5;5;\"mm\";100;0;0\n");
        m_s->Open();
        QTRY_COMPARE(m_s->m_boxes.size(), size_t(1));
        const std::string text = m_s->m_boxes[0].text;
        QVERIFY2(text.find("config.txt") != std::string::npos, text.c_str());
        QCOMPARE(m_s->Text(IDC_NAME[0]), QStringLiteral("1."));
        QCOMPARE(m_s->Text(IDC_MIN[0]), QStringLiteral("-10000"));
        QCoreApplication::processEvents();
        // After more events there is still one box, so the refusal is reported only once.
        QCOMPARE(m_s->m_boxes.size(), size_t(1));
    }

    // A port from 0 to 15 (sixteen entries) and a speed from 0 to 100 are taken as stored. A value
    // outside those ranges, a negative value, or one that is not a number falls back to port 0 and
    // speed 50.
    void StoredSettings_data() {
        QTest::addColumn<QVariant>("port");
        QTest::addColumn<QVariant>("speed");
        QTest::addColumn<int>("shownPort");
        QTest::addColumn<int>("shownSpeed");
        QTest::newRow("stored") << QVariant(2) << QVariant(80) << 2 << 80;
        QTest::newRow("ends of range") << QVariant(15) << QVariant(0) << 15 << 0;
        QTest::newRow("out of range") << QVariant(16) << QVariant(101) << 0 << 50;
        QTest::newRow("negative") << QVariant(-1) << QVariant(-5) << 0 << 50;
        QTest::newRow("not numbers") << QVariant("COM3") << QVariant("fast") << 0 << 50;
    }
    void StoredSettings() {
        QFETCH(QVariant, port);
        QFETCH(QVariant, speed);
        QFETCH(int, shownPort);
        QFETCH(int, shownSpeed);
        m_s->StoreSetting("port", port);
        m_s->StoreSetting("speed", speed);
        m_s->Open();
        QCOMPARE(m_s->Combo(IDC_PORT)->currentIndex(), shownPort);
        QCOMPARE(m_s->Slider(IDC_SPEED)->value(), shownSpeed);
    }

    // Every control lies inside the window and every caption fits its button.
    void LayoutFits() {
        // Only direct children are checked. A caption must be strictly narrower than its button;
        // when STEPRIG_SCREENSHOT_DIR is set, the window is also saved as an image.
        m_s->Open();
        QWidget* w = m_s->Window();
        const QRect inside = w->rect();
        for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            QVERIFY2(inside.contains(child->geometry()), qPrintable(child->objectName()));
            if (auto* b = qobject_cast<QAbstractButton*>(child)) {
                const int need = b->fontMetrics().horizontalAdvance(b->text());
                QVERIFY2(need < b->width(), qPrintable(b->text()));
            }
        }
        if (const QByteArray dir = qgetenv("STEPRIG_SCREENSHOT_DIR"); !dir.isEmpty())
            w->grab().save(QString::fromLocal8Bit(dir) + "/main-window.png");
    }

    // The layout is measured for one family, whatever the desktop's default
    // font is: the window's size does not follow the desktop theme.
    void LayoutFontIsPinned() {
        // The test is skipped rather than failed when the layout family is missing, since the font
        // would then fall back.
        if (!QFontDatabase::hasFamily(kLayoutFontFamily))
            QSKIP("the layout font is not installed (scripts/setup installs it)");
        const QFont desktop = QApplication::font();
        m_s->Open();
        const QSize size = m_s->Window()->size();
        QCOMPARE(QFontInfo(m_s->Window()->font()).family(), QString(kLayoutFontFamily));
        QCOMPARE(m_s->Window()->font().pointSize(), 9);
        // Destroying the first window makes the next Open build a new one under the changed
        // application font.
        m_s->m_dlg.reset();
        QApplication::setFont(QFont(QStringLiteral("DejaVu Serif"), 14));
        m_s->Open();
        const QSize themed = m_s->Window()->size();
        const QString family = QFontInfo(m_s->Window()->font()).family();
        // The desktop font is restored before the comparisons, because a failing QCOMPARE returns
        // at once and would leave the serif font set for later slots.
        QApplication::setFont(desktop);
        QCOMPARE(family, QString(kLayoutFontFamily));
        QCOMPARE(themed, size);
    }

    // A desktop without the layout family keeps its own default family.
    void LayoutFontFallsBackToTheDesktopDefault() {
        // Asked for a family that does not exist with size 8, DialogFont keeps the application's
        // family and still gives point size 9.
        const QFont font = DialogFont(8, QStringLiteral("No Such Family Here"));
        QCOMPARE(font.family(), QApplication::font().family());
        QCOMPARE(font.pointSize(), 9);
    }

    // Tab walks the operable controls in template order, from the speed
    // slider round to it again, entering each choice group at its checked
    // button: the keyboard's way through the window.
    void TabOrder() {
        WindowSession& s = *m_s;
        s.Open();
        QWidget* w = s.Window();
        QStringList seen;
        // Twelve presses record the eleven stops and the wrap back to the speed slider. Each stop
        // is named by its button caption or else its class name, and Tab goes to the window itself
        // when nothing has focus.
        for (int i = 0; i < 12; ++i) {
            QWidget* f = w->focusWidget();
            QString name = f ? f->metaObject()->className() : "none";
            if (auto* b = qobject_cast<QAbstractButton*>(f))
                name = b->text();
            seen << name;
            QTest::keyClick(f ? f : w, Qt::Key_Tab);
        }
        QCOMPARE(seen,
                 (QStringList{"QSlider", "step", "QLineEdit", "QLineEdit", "Incremental", "#1",
                              "QComboBox", "Connect", "Read", "Save", "EXIT", "QSlider"}));
    }

    // The operator's way to the About box: a right click on a free part of
    // the window opens the system menu's entries, which end with a separator
    // and "&About Steprig..." (its access key marked); choosing that entry
    // shows the box, whose "OK" closes it and leaves the window running.
    void AboutBoxFromTheContextMenu() {
        // The right click is delivered while the timer keeps ticking: the first tick that finds a
        // visible popup menu records its entries and clicks the last one, and later ticks wait for
        // a modal box other than the window, read it, and click its OK.
        CActuatorDlg& dlg = m_s->Open();
        QWidget* w = m_s->Window();
        const QPoint free = FreePoint(w);
        QVERIFY2(!w->childAt(free), "no free part of the window to click on");

        QStringList entries;
        QString title;
        QStringList labels;
        QWidget* shownMenu = nullptr;
        // Each step waits for the window the step before has opened.
        QTimer operatorSteps;
        operatorSteps.setInterval(10);
        connect(&operatorSteps, &QTimer::timeout, [&] {
            if (!shownMenu) {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu || !menu->isVisible())
                    return;
                shownMenu = menu;
                for (QAction* a : menu->actions())
                    entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
                QAction* about = menu->actions().last();
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(about).center());
                return;
            }
            QWidget* box = QApplication::activeModalWidget();
            // Once a title has been recorded, the box is left alone, so it is not read or clicked
            // again while it closes.
            if (!box || box == w || !title.isEmpty())
                return;
            title = box->windowTitle();
            for (QLabel* l : box->findChildren<QLabel*>())
                if (!l->text().isEmpty())
                    labels << l->text();
            if (const QByteArray dir = qgetenv("STEPRIG_SCREENSHOT_DIR"); !dir.isEmpty())
                box->grab().save(QString::fromLocal8Bit(dir) + "/about-box.png");
            for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
                if (b->text() == "OK")
                    QTest::mouseClick(b, Qt::LeftButton);
        });
        operatorSteps.start();
        // Should a step not come, the test fails instead of hanging.
        QTimer guard;
        guard.setSingleShot(true);
        // After 5 seconds, any popup or box still open is closed, so the click returns and the
        // checks below fail instead of waiting.
        connect(&guard, &QTimer::timeout, [w] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            if (QWidget* box = QApplication::activeModalWidget(); box && box != w)
                box->close();
        });
        guard.start(5000);
        // As the operator clicks: through the window, which turns the right
        // button into a context-menu request.
        QTest::mouseClick(w->windowHandle(), Qt::RightButton, {}, free);
        // The timer is stopped only once the click has returned, and the checks below expect the
        // menu and the box to be gone by then.
        operatorSteps.stop();

        QVERIFY2(shownMenu, "no context menu was shown");
        QVERIFY(entries.size() >= 2);
        QCOMPARE(entries.mid(entries.size() - 2),
                 (QStringList{QStringLiteral("-"), QStringLiteral("&About Steprig...")}));
        QCOMPARE(title, QStringLiteral("About Steprig"));
        QVERIFY(labels.contains("Steprig Version 1.0"));
        QCOMPARE(labels.size(), 2);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(w->isVisible());
        // Closing the About box must not end the dialog: the window stays visible and its result
        // is still 0.
        QCOMPARE(dlg.Result(), 0);
    }
};

// Runs every slot under QTest with the given arguments; a non-zero result means a test failed.
int RunStartupTests(int argc, char** argv) {
    StartupTest t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace steprig::test

#include "StartupTest.moc"
