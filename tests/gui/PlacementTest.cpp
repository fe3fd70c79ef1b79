// Several windows on one desktop: each takes the next free slot among this
// user's windows on the display, and a window opens that many steps right of
// and below where the first one opens, on the screen.

#include "GuiTests.h"
#include "app/WindowSlot.h"
#include "fw/Dialog.h"
#include "fw/qt/DialogWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <memory>
#include <optional>

namespace steprig::test {

namespace {

const DialogTemplate kSmall{1, "Placement", 160, 80, 8, {}};

// Where a window opened with `step` lies.
QPoint OpenedAt(int step) {
    CDialog dlg(kSmall);
    dlg.SetPlacementStep(step);
    CDialogWindow::ShowModeless(dlg);
    const QPoint at = dlg.Window()->pos();
    dlg.Window()->hide();
    return at;
}

} // namespace

class PlacementTest : public QObject {
    Q_OBJECT

private slots:
    void SlotsAreTakenLowestFirstAndFreedWithTheirWindow() {
        // A display of the test's own, which no other window shares.
        const QByteArray display =
            "placement-" + QByteArray::number(QCoreApplication::applicationPid());
        qputenv("WAYLAND_DISPLAY", display);
        auto first = std::make_unique<WindowSlot>();
        const WindowSlot second;
        QCOMPARE(first->Number(), 0);
        QCOMPARE(second.Number(), 1);
        first.reset();
        const WindowSlot again;
        QCOMPARE(again.Number(), 0);
        const WindowSlot third;
        QCOMPARE(third.Number(), 2);
        qunsetenv("WAYLAND_DISPLAY");
    }

    void EachStepOpensFurtherRightAndDown() {
        const QPoint first = OpenedAt(0);
        const QPoint second = OpenedAt(1);
        const QPoint third = OpenedAt(2);
        QVERIFY2(second.x() > first.x() && second.y() > first.y(),
                 qPrintable(QStringLiteral("%1,%2 then %3,%4")
                                .arg(first.x())
                                .arg(first.y())
                                .arg(second.x())
                                .arg(second.y())));
        QCOMPARE(third - second, second - first);
    }

    // However many windows came before, the window stays on the screen.
    void AFarStepStaysOnTheScreen() {
        CDialog dlg(kSmall);
        dlg.SetPlacementStep(1000);
        CDialogWindow::ShowModeless(dlg);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(area.contains(dlg.Window()->frameGeometry()));
        dlg.Window()->hide();
    }
};

int RunPlacementTests(int argc, char** argv) {
    PlacementTest t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace steprig::test

#include "PlacementTest.moc"
