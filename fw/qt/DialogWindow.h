// The Qt window behind a CDialog: the widgets built from the template, the
// radio groups, and the routing of keys, the close box and the context menu
// to the dialog's commands. Window code uses CDialog; tests reach the
// widgets through this class.
#pragma once

#include "fw/DialogTemplate.h"
#include "fw/qt/DialogUnits.h"

#include <QDialog>

#include <map>

class QAbstractButton;
class QButtonGroup;

namespace steprig {

class CDialog;

class CDialogWindow : public QDialog {
    Q_OBJECT
public:
    CDialogWindow(CDialog& owner, const DialogTemplate& dialogTemplate);

    // The control with this number; null when there is none.
    QWidget* Control(int id) const;
    // Checks button index of that group; any other index clears the group.
    void CheckRadio(int id, int index);
    // The index of the checked button of that group; -1 when none is.
    int CheckedRadio(int id) const;

    // Builds the dialog's window, runs OnInitDialog and shows the window
    // without a modal run, so that a test can drive it from outside.
    static void ShowModeless(CDialog& dialog);

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    // Moves the window by its placement step once Qt has placed it.
    void showEvent(QShowEvent* event) override;
    // The system menu's entries, shown where the operator right-clicks.
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Tab into a radio group lands on its checked button.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddControl(const ControlTemplate& c);
    void AddToRadioGroup(const ControlTemplate& c, QAbstractButton* button);

    CDialog& m_owner;
    CDialogUnits m_units;
    std::map<int, QWidget*> m_controls;
    // Radio groups: the button group of each radio control number.
    std::map<int, QButtonGroup*> m_groupOf;
    QButtonGroup* m_currentGroup = nullptr;
    bool m_bPlaced = false;
};

} // namespace steprig
