// The commands of the operator window: connect, GO, Reset, the amount fields'
// focus, and EXIT.

#include "ui/ActuatorDlg.h"

namespace steprig {

namespace {

constexpr char kResetQuestion[] = "Do you want to reset all positions?";

} // namespace

void CActuatorDlg::ShowConnectionState() {
    const bool connected = ConnectedSeen();
    m_btnGo.EnableWindow(connected);
    m_btnReset.EnableWindow(connected);
    m_btnConnect.SetWindowText(connected ? "Disconnect" : "Connect");
}

void CActuatorDlg::OnConnect() {
    if (m_rig.IsConnected()) {
        CloseController();
        ShowConnectionState();
        return;
    }
    OpenController();
}

void CActuatorDlg::OnGo() {
    // A field that does not take leaves its message, its text and the focus
    // as they are, and nothing moves: the values held are not what the
    // operator asked for.
    if (!UpdateData(true))
        return;
    const GoRequest go{m_nActuator,  m_nMoveKind,   m_dMoveUnits,
                       m_nMoveSteps, m_nTargetMode, m_nSpeed};
    RunOnEngine([this, go] { m_rig.Go(go); },
                [this] {
                    AskAfterGiveUp();
                    RefreshPositions();
                    ShowConnectionState();
                });
}

void CActuatorDlg::OnReset() {
    if (!AskYesNo(kResetQuestion))
        return;
    const int speed = m_nSpeed;
    RunOnEngine([this, speed] { m_rig.HomeReturn(speed); },
                [this] {
                    AskAfterGiveUp();
                    RefreshPositions();
                    ShowConnectionState();
                });
}

void CActuatorDlg::AskAfterGiveUp() {
    if (!m_rig.IsConnected())
        m_rig.AskAboutDoubts();
}

void CActuatorDlg::OnSetFocusUnits() {
    UpdateData(true);
    m_nMoveKind = 0;
    UpdateData(false);
}

void CActuatorDlg::OnSetFocusSteps() {
    UpdateData(true);
    m_nMoveKind = 1;
    UpdateData(false);
}

void CActuatorDlg::OnOK() {
    if (m_rig.IsConnected() && AskYesNo(kResetQuestion)) {
        const int speed = m_nSpeed;
        RunOnEngine([this, speed] { m_rig.HomeReturn(speed, "EXIT"); },
                    [this] {
                        AskAfterGiveUp();
                        ShowPositionsOnly();
                        // A stopped home return ends the EXIT: leaving now
                        // would throw the positions away with the actuators
                        // not at home.
                        if (m_rig.Stopped()) {
                            ShowConnectionState();
                            return;
                        }
                        FinishOK();
                    });
        return;
    }
    FinishOK();
}

void CActuatorDlg::FinishOK() {
    if (m_rig.IsConnected()) {
        CloseController();
        // The window may stay open below; it must not claim a connection.
        ShowConnectionState();
    }
    const bool taken = UpdateData(true);
    m_settings.Store({m_nPort, m_nSpeed});
    // A bad field has just been reported and keeps the window open; taking
    // the values again would only repeat the same message.
    if (taken)
        CDialog::OnOK();
}

} // namespace steprig
