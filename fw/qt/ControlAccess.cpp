#include "fw/ControlAccess.h"

#include "fw/Dialog.h"
#include "fw/qt/DialogWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QStringDecoder>

namespace steprig {

namespace {

template <class W> W* Find(CDialog& dlg, int id) {
    return dlg.Window() ? qobject_cast<W*>(dlg.Window()->Control(id)) : nullptr;
}

// Texts from config.txt are UTF-8 here; one written in a Western code page
// ("µm", "°") is not valid UTF-8 and reads as Latin-1 rather than as "?m".
QString ToQt(const std::string& s) {
    const QByteArrayView bytes(s.c_str());
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

} // namespace

std::optional<std::string> GetFieldText(CDialog& dlg, int id) {
    auto* edit = Find<QLineEdit>(dlg, id);
    if (!edit)
        return std::nullopt;
    return edit->text().toStdString();
}

// An edit that already shows the text keeps its selection and caret: the
// keyboard selects a field's text as it enters, and typing must replace it.
void PutFieldText(CDialog& dlg, int id, const std::string& text) {
    auto* edit = Find<QLineEdit>(dlg, id);
    if (!edit)
        return;
    const QString shown = ToQt(text);
    if (edit->text() == shown)
        return;
    edit->setText(shown);
    edit->setCursorPosition(0);
}

std::optional<int> GetCheckedRadio(CDialog& dlg, int id) {
    if (!dlg.Window())
        return std::nullopt;
    return dlg.Window()->CheckedRadio(id);
}

void CheckRadio(CDialog& dlg, int id, int index) {
    if (dlg.Window())
        dlg.Window()->CheckRadio(id, index);
}

std::optional<int> GetSliderPos(CDialog& dlg, int id) {
    auto* slider = Find<QSlider>(dlg, id);
    if (!slider)
        return std::nullopt;
    return slider->value();
}

void SetSliderPos(CDialog& dlg, int id, int pos) {
    if (auto* slider = Find<QSlider>(dlg, id))
        slider->setValue(pos);
}

std::optional<int> GetListIndex(CDialog& dlg, int id) {
    auto* combo = Find<QComboBox>(dlg, id);
    if (!combo)
        return std::nullopt;
    return combo->currentIndex();
}

void SetListIndex(CDialog& dlg, int id, int index) {
    if (auto* combo = Find<QComboBox>(dlg, id))
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

} // namespace steprig
