// Data exchange between a dialog's bound values and its controls, in the
// direction the exchange carries. Taking values checks numeric fields; the
// first bad one ends the exchange with a message and the focus put there,
// and the fields after it keep the values held before.
#pragma once

#include "fw/Controls.h"

#include <string>

namespace steprig {

class CDialog;

class CDataExchange {
public:
    CDataExchange(CDialog* pDlgWnd, bool bSaveAndValidate)
        : m_pDlgWnd(pDlgWnd), m_bSaveAndValidate(bSaveAndValidate) {}

    // Reports a bad field once: the message, then the focus into the field.
    void Fail(int id, const char* message);
    // True once a field has failed: the rest of the exchange does nothing.
    bool Stopped() const { return m_bFailed; }

    CDialog* m_pDlgWnd;
    bool m_bSaveAndValidate; // true: controls to values
    bool m_bFailed = false;
};

// The messages of a bad numeric field.
constexpr const char* kNotANumber = "Please enter a number.";
constexpr const char* kNotAnInteger = "Please enter an integer.";

void DDX_Text(CDataExchange* pDX, int id, std::string& value);
void DDX_Text(CDataExchange* pDX, int id, int& value);
// Written with 15 significant digits.
void DDX_Text(CDataExchange* pDX, int id, double& value);
// The index of the checked button in the group that control id starts; -1
// when none is checked.
void DDX_Radio(CDataExchange* pDX, int id, int& value);
// A trackbar's position, 0 ... 100; a value beyond the ends shows at the end.
void DDX_Slider(CDataExchange* pDX, int id, int& value);
// The selected item of a drop-down list; -1 when none.
void DDX_CBIndex(CDataExchange* pDX, int id, int& value);
// Attaches a button or drop-down list object to control id.
inline void DDX_Control(CDataExchange* pDX, int id, CControl& control) {
    control.Attach(pDX->m_pDlgWnd, id);
}

} // namespace steprig
