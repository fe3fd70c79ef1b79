/*
 * Moves values between the caller's variables and a dialog's line edits, radio groups, sliders and
 * drop-down lists. m_bSaveAndValidate picks the direction: set, widgets are read into variables;
 * clear, variables are written into widgets. Every exchange is skipped once Stopped reports true
 * or while the window does not exist. Numbers are written with FormatIntField or FormatDoubleField
 * and read with ParseIntField or ParseDoubleField. A text that does not parse leaves the variable
 * unchanged and is reported through Fail with that control's number.
 */
#include "fw/DataExchange.h"

#include "fw/Dialog.h"
#include "fw/NumberText.h"
#include "fw/qt/DialogWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QStringDecoder>

namespace steprig {

namespace {

template <class W> W* Find(CDataExchange* pDX, int id) {
    if (pDX->Stopped() || !pDX->m_pDlgWnd->Window())
        return nullptr;
    return qobject_cast<W*>(pDX->m_pDlgWnd->Window()->Control(id));
}

// Texts from config.txt are UTF-8 here; one written in a Western code page
// ("µm", "°") is not valid UTF-8 and reads as Latin-1 rather than as "?m".
QString ToQt(const std::string& s) {
    // The view is built from c_str(), so it ends at the first zero byte of the string.
    const QByteArrayView bytes(s.c_str());
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // hasError is asked only after the whole text is decoded, so one invalid byte anywhere sends
    // the entire text through Latin-1.
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

} // namespace

// Puts text into a field showing its start, as a narrow field shows "-180deg"
// rather than its last characters.
static void PutFieldText(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    // setText leaves the cursor after the last character, which scrolls a narrow field to its end;
    // moving it back shows the start.
    edit->setCursorPosition(0);
}

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
    auto* edit = Find<QLineEdit>(pDX, id);
    if (!edit)
        return;
    if (pDX->m_bSaveAndValidate)
        value = edit->text().toStdString();
    else
        PutFieldText(edit, ToQt(value));
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
    auto* edit = Find<QLineEdit>(pDX, id);
    if (!edit)
        return;
    // Writing formats the number and returns; only reading can fail.
    if (!pDX->m_bSaveAndValidate) {
        PutFieldText(edit, ToQt(FormatIntField(value)));
        return;
    }
    if (const auto v = ParseIntField(edit->text().toStdString()))
        value = *v;
    else
        pDX->Fail(id, kNotAnInteger);
}

void DDX_Text(CDataExchange* pDX, int id, double& value) {
    auto* edit = Find<QLineEdit>(pDX, id);
    if (!edit)
        return;
    if (!pDX->m_bSaveAndValidate) {
        PutFieldText(edit, ToQt(FormatDoubleField(value)));
        return;
    }
    if (const auto v = ParseDoubleField(edit->text().toStdString()))
        value = *v;
    else
        pDX->Fail(id, kNotANumber);
}

void DDX_Radio(CDataExchange* pDX, int id, int& value) {
    if (pDX->Stopped() || !pDX->m_pDlgWnd->Window())
        return;
    CDialogWindow* wnd = pDX->m_pDlgWnd->Window();
    if (pDX->m_bSaveAndValidate)
        value = wnd->CheckedRadio(id);
    else
        wnd->CheckRadio(id, value);
}

void DDX_Slider(CDataExchange* pDX, int id, int& value) {
    auto* slider = Find<QSlider>(pDX, id);
    if (!slider)
        return;
    if (pDX->m_bSaveAndValidate)
        value = slider->value();
    else
        slider->setValue(value);
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& value) {
    auto* combo = Find<QComboBox>(pDX, id);
    if (!combo)
        return;
    // Reading gives -1 when nothing is selected; writing an index outside 0 to count-1 passes -1,
    // which leaves the box with no current item.
    if (pDX->m_bSaveAndValidate)
        value = combo->currentIndex();
    else
        combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
}

} // namespace steprig
