#include "fw/qt/ControlFactory.h"

#include "fw/qt/DropDownList.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSvgRenderer>

#include <algorithm>

namespace steprig {

namespace {

// The range a trackbar has unless it is set.
constexpr int kTrackbarMax = 100;
constexpr int kTrackbarPage = 20;
// Icons of dialogs are drawn at the desktop's usual large-icon size.
constexpr int kDialogIconPx = 32;

// The image at size x size pixels; a null pixmap when it cannot be read.
QPixmap IconPixmap(const QString& path, int size) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return QPixmap();
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

QString Text(const ControlTemplate& c) {
    return QString::fromUtf8(c.text ? c.text : "");
}

Qt::Alignment EditAlignment(unsigned style) {
    if (style & kAlignCentre)
        return Qt::AlignHCenter | Qt::AlignVCenter;
    if (style & kAlignRight)
        return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QWidget* MakeEdit(const ControlTemplate& c, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(c.style & kReadOnly);
    // A read-only field can still be clicked into and copied from, but Tab
    // passes it by and goes to the controls that can be operated.
    if (c.style & kReadOnly)
        edit->setFocusPolicy(Qt::ClickFocus);
    edit->setAlignment(EditAlignment(c.style));
    return edit;
}

QWidget* MakeTrackbar(const ControlTemplate&, QWidget* parent) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(0, kTrackbarMax);
    slider->setPageStep(kTrackbarPage);
    return slider;
}

QWidget* MakeRadio(const ControlTemplate& c, QWidget* parent) {
    QAbstractButton* button = nullptr;
    if (c.style & kPushLike) {
        auto* push = new QPushButton(Text(c), parent);
        // Enter on a choice button answers the default button, not the choice.
        push->setAutoDefault(false);
        button = push;
    } else {
        button = new QRadioButton(Text(c), parent);
    }
    button->setCheckable(true);
    button->setAutoExclusive(false); // the dialog's button group keeps one checked
    return button;
}

QWidget* MakePushButton(const ControlTemplate& c, QWidget* parent) {
    auto* button = new QPushButton(Text(c), parent);
    button->setAutoDefault(true);
    button->setDefault(c.kind == ControlKind::DefPushButton);
    return button;
}

QWidget* MakeGroupBox(const ControlTemplate& c, QWidget* parent) {
    auto* box = new QGroupBox(Text(c), parent);
    box->setAlignment(c.style & kAlignCentre ? Qt::AlignHCenter : Qt::AlignLeft);
    return box;
}

QWidget* MakeStatic(const ControlTemplate& c, QWidget* parent) {
    auto* label = new QLabel(Text(c), parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QWidget* MakeIcon(const ControlTemplate& c, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(IconPixmap(Text(c), kDialogIconPx));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QWidget* MakeComboBox(const ControlTemplate& c, QWidget* parent) {
    auto* combo = new CDropDownList(parent);
    combo->addItems(Text(c).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    return combo;
}

QWidget* MakeWidget(const ControlTemplate& c, QWidget* parent) {
    switch (c.kind) {
    case ControlKind::GroupBox:
        return MakeGroupBox(c, parent);
    case ControlKind::Edit:
        return MakeEdit(c, parent);
    case ControlKind::Trackbar:
        return MakeTrackbar(c, parent);
    case ControlKind::Radio:
        return MakeRadio(c, parent);
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
        return MakePushButton(c, parent);
    case ControlKind::Static:
        return MakeStatic(c, parent);
    case ControlKind::ComboBox:
        return MakeComboBox(c, parent);
    case ControlKind::Icon:
        return MakeIcon(c, parent);
    }
    return new QWidget(parent);
}

// A drop-down list's height in the template is that of its open list; the
// closed box keeps its natural height and the list shows as many items as fit.
void PlaceComboBox(QComboBox* combo, const QRect& r) {
    const int boxHeight = combo->sizeHint().height();
    combo->setGeometry(r.x(), r.y(), r.width(), boxHeight);
    const int itemHeight = std::max(1, combo->fontMetrics().height() + 4);
    combo->setMaxVisibleItems(std::max(1, (r.height() - boxHeight) / itemHeight));
}

} // namespace

QWidget* CreateControl(const ControlTemplate& c, QWidget* parent, const CDialogUnits& units) {
    QWidget* w = MakeWidget(c, parent);
    const QRect r = units.Rect(c.x, c.y, c.w, c.h);
    if (auto* combo = qobject_cast<QComboBox*>(w))
        PlaceComboBox(combo, r);
    else
        w->setGeometry(r);
    if (c.style & kDisabled)
        w->setEnabled(false);
    return w;
}

QIcon IconFromImage(const QString& path) {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QPixmap pixmap = IconPixmap(path, size);
        if (!pixmap.isNull())
            icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace steprig
