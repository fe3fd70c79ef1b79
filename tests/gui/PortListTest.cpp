// The port list: each entry shows the device it opens, the devices are read
// anew whenever the list drops down, and Connect opens the device shown.

#include "GuiTests.h"
#include "WindowTestClass.h"
#include "fw/qt/DropDownList.h"
#include "link/PortNames.h"
#include "res/Resource.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QToolTip>

#include <memory>

namespace steprig::test {

namespace {

constexpr char kFtdi[] = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
constexpr char kCantConnect[] = "Can't connect to device.\nCheck power, cable and port selection";

QStringList Items(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Drops the list down as the operator does, by a click on the closed box.
void DropDown(QComboBox* combo) {
    QTest::mouseClick(combo, Qt::LeftButton);
    QTRY_VERIFY(combo->view()->isVisible());
}

// What a tooltip request over the widget shows; a tooltip takes a moment
// to go away.
QString ToolTipOf(QWidget* w) {
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("(a tooltip that stays)");
    const QPoint at = w->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, w->mapToGlobal(at));
    QCoreApplication::sendEvent(w, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

bool ShowsConnected(WindowSession& s) {
    return s.Button(IDC_GO)->isEnabled() && s.Text(IDC_CONNECT) == "Disconnect";
}

} // namespace

class PortListTest : public WindowTestClass {
    Q_OBJECT
    // Outlives every window that a test gives it to.
    std::unique_ptr<QStyle> m_windowsStyle{QStyleFactory::create(QStringLiteral("Windows"))};

private slots:
    void EntriesShowTheirDevices() {
        m_s->m_devices.AddUart(0);
        m_s->m_devices.PlugAdapter(kFtdi, "ttyUSB0", "FT232R USB UART", "A50285BI");
        SetPortDevice(2, "/home/op/steprig/.run/simulator");
        m_s->StoreSetting("port", 2);
        m_s->Open();
        QComboBox* combo = m_s->Combo(IDC_PORT);
        const QStringList items = Items(combo);
        QCOMPARE(items.size(), 16);
        QCOMPARE(items.mid(0, 4),
                 (QStringList{"COM1  ttyS0", "COM2  USB FT232R", "COM3  simulator", "COM4"}));
        QCOMPARE(items[15], QStringLiteral("COM16"));
        QCOMPARE(combo->currentIndex(), 2);
        QCOMPARE(combo->currentText(), QStringLiteral("COM3  simulator"));
        // The closed box is narrower than that: it shows the entry's name,
        // not a label cut off, and hovering it shows it whole.
        auto* box = dynamic_cast<CDropDownList*>(combo);
        QVERIFY(box);
        QCOMPARE(box->ClosedText(), QStringLiteral("COM3"));
        QCOMPARE(ToolTipOf(combo), QStringLiteral("COM3  simulator"));
        combo->setCurrentIndex(3);
        QCOMPARE(box->ClosedText(), QStringLiteral("COM4"));
        QCOMPARE(ToolTipOf(combo), QString());
        QCOMPARE(Items(combo), items);
    }

    // An adapter plugged in or pulled while the window is open shows the next
    // time the list drops down; the selected entry stays, and the open list
    // is wide enough for its longest text, also in the Windows style, whose
    // lists are otherwise as wide as the closed box.
    void DroppingDownReadsTheDevicesAgain() {
        m_s->StoreSetting("port", 1);
        m_s->Open();
        QComboBox* combo = m_s->Combo(IDC_PORT);
        QVERIFY(m_windowsStyle);
        combo->setStyle(m_windowsStyle.get());
        QCOMPARE(combo->itemText(0), QStringLiteral("COM1"));

        m_s->m_devices.PlugAdapter(kFtdi, "ttyUSB0", "FT232R USB UART", "A50285BI");
        DropDown(combo);
        QCOMPARE(combo->itemText(0), QStringLiteral("COM1  USB FT232R"));
        QCOMPARE(combo->currentIndex(), 1);
        const int widest = combo->view()->fontMetrics().horizontalAdvance(combo->itemText(0));
        QVERIFY2(combo->view()->width() > widest, qPrintable(QString::number(widest)));
        combo->hidePopup();

        m_s->m_devices.UnplugAdapter(kFtdi, "ttyUSB0");
        DropDown(combo);
        QCOMPARE(combo->itemText(0), QStringLiteral("COM1"));
        combo->hidePopup();
        QCOMPARE(combo->currentIndex(), 1);
    }

    // The entry of an adapter opens its by-id link, here to the test's pty.
    void ConnectOpensTheAdapterShown() {
        m_s->m_peer = std::make_unique<ControllerPeer>();
        m_s->m_devices.AddByIdLink(kFtdi, m_s->m_peer->SlavePath());
        m_s->Open();
        QCOMPARE(m_s->Combo(IDC_PORT)->currentText(), QStringLiteral("COM1  USB FTDI FT232R"));
        m_s->Click(IDC_CONNECT);
        QVERIFY(m_s->m_boxes.empty());
        QVERIFY(ShowsConnected(*m_s));
        QCOMPARE(m_s->m_peer->Hex(), std::string("40 52 C0 D2"));
    }

    // The list keeps its sixteen entries however many adapters there are,
    // and a stored port beyond them selects the first.
    void StoredPortWithoutEntrySelectsTheFirst() {
        for (int i = 0; i < 17; ++i)
            m_s->m_devices.AddByIdLink("usb-Acme_Box_" + std::to_string(i) + "-if00", "/dev/null");
        m_s->StoreSetting("port", 22);
        m_s->Open();
        QComboBox* combo = m_s->Combo(IDC_PORT);
        QCOMPARE(Items(combo).size(), 16);
        QCOMPARE(combo->currentIndex(), 0);
        DropDown(combo);
        combo->hidePopup();
        QCOMPARE(Items(combo).size(), 16);
        QCOMPARE(combo->currentIndex(), 0);
    }

    // One message that adds why; the window then connects once the adapter
    // is there.
    void PortThatCannotOpenSaysWhyAndWindowStaysUsable() {
        m_s->StoreSetting("port", 4);
        m_s->Open();
        m_s->Click(IDC_CONNECT);
        QCOMPARE(m_s->BoxTexts(),
                 std::vector<std::string>{std::string(kCantConnect) + "\nCOM5: no such device."});
        QVERIFY(!ShowsConnected(*m_s));

        m_s->m_peer = std::make_unique<ControllerPeer>();
        for (int i = 0; i < 5; ++i)
            m_s->m_devices.AddByIdLink("usb-Acme_Box_" + std::to_string(i) + "-if00",
                                       m_s->m_peer->SlavePath());
        DropDown(m_s->Combo(IDC_PORT));
        m_s->Combo(IDC_PORT)->hidePopup();
        QCOMPARE(m_s->Combo(IDC_PORT)->currentText(), QStringLiteral("COM5  USB Acme Box 4"));
        m_s->Click(IDC_CONNECT);
        QCOMPARE(m_s->m_boxes.size(), size_t(1));
        QVERIFY(ShowsConnected(*m_s));
    }
};

int RunPortListTests(int argc, char** argv) {
    PortListTest t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace steprig::test

#include "PortListTest.moc"
