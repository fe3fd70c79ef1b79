// The data exchange over the backend's control access: the direction, the
// number formats and the check of numeric fields are the same everywhere.

#include "fw/DataExchange.h"

#include "fw/ControlAccess.h"
#include "fw/NumberText.h"

namespace steprig {

namespace {

// Takes a numeric field: parsed into value, or the field reported once.
template <class T, class Parse>
void TakeNumber(CDataExchange* pDX, int id, T& value, Parse parse, const char* message) {
    const std::optional<std::string> text = GetFieldText(*pDX->m_pDlgWnd, id);
    if (!text)
        return;
    if (const auto v = parse(*text))
        value = *v;
    else
        pDX->Fail(id, message);
}

// Exchanges an integer a control holds directly: no text, nothing to check.
template <class Get, class Put>
void ExchangeInt(CDataExchange* pDX, int id, int& value, Get get, Put put) {
    if (pDX->Stopped())
        return;
    if (!pDX->m_bSaveAndValidate)
        put(*pDX->m_pDlgWnd, id, value);
    else if (const std::optional<int> v = get(*pDX->m_pDlgWnd, id))
        value = *v;
}

} // namespace

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
    if (pDX->Stopped())
        return;
    if (!pDX->m_bSaveAndValidate) {
        PutFieldText(*pDX->m_pDlgWnd, id, value);
        return;
    }
    if (auto text = GetFieldText(*pDX->m_pDlgWnd, id))
        value = std::move(*text);
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
    if (pDX->Stopped())
        return;
    if (pDX->m_bSaveAndValidate)
        TakeNumber(pDX, id, value, ParseIntField, kNotAnInteger);
    else
        PutFieldText(*pDX->m_pDlgWnd, id, FormatIntField(value));
}

void DDX_Text(CDataExchange* pDX, int id, double& value) {
    if (pDX->Stopped())
        return;
    if (pDX->m_bSaveAndValidate)
        TakeNumber(pDX, id, value, ParseDoubleField, kNotANumber);
    else
        PutFieldText(*pDX->m_pDlgWnd, id, FormatDoubleField(value));
}

void DDX_Radio(CDataExchange* pDX, int id, int& value) {
    ExchangeInt(pDX, id, value, GetCheckedRadio, CheckRadio);
}

void DDX_Slider(CDataExchange* pDX, int id, int& value) {
    ExchangeInt(pDX, id, value, GetSliderPos, SetSliderPos);
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& value) {
    ExchangeInt(pDX, id, value, GetListIndex, SetListIndex);
}

} // namespace steprig
