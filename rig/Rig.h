// The composition every front end holds: the actuator table read from a
// config.txt, the controller link on one serial port, the motion rule over
// both, and the requests built on them (GO, home return, position set, the
// position file). The window and the command-line program run every move
// through this one class, so both send the same bytes for the same request.
#pragma once

#include "journal/PositionJournal.h"
#include "link/Clock.h"
#include "link/ControllerLink.h"
#include "link/Operator.h"
#include "link/SerialPort.h"
#include "model/ActuatorTable.h"
#include "model/ConfigFile.h"
#include "motion/Motion.h"

#include <string>
#include <vector>

namespace steprig {

class Rig {
public:
    // The link reaches the controller through `port`, tells `op` what the
    // operator must know and waits on `clock`. The table starts on its
    // defaults.
    Rig(CSerialPort& port, IOperator& op, IClock& clock);
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Resets the table to its defaults, applies the file at `path` (a file
    // that cannot be opened leaves the defaults) and derives the step limits.
    // `panels` receives the window's panel values of each configured
    // actuator. Returns the message about refused lines; empty when none.
    std::string LoadTable(const char* path, PanelValues panels[kActuators]);
    // The same for a front end without panels.
    std::string LoadTable(const char* path);

    // The window's start on the journal in `folder`, after LoadTable: takes
    // its lock, and when the saved positions differ from the homes, a chunk
    // was in flight or the table changed, asks the operator whether to take
    // them. True when the counters changed.
    bool StartJournal(const std::string& folder);

    // A script's start on the journal in `folder`, after LoadTable: takes its
    // lock and starts the counters where the journal left them (a chunk in
    // flight counted at its end), without asking. False, with the reason in
    // `refusal`, when another program records the positions: the script must
    // not move then, nor touch the journal. A journal that cannot be written
    // or read is told to the operator and the script goes on.
    bool OpenJournal(const std::string& folder, std::string* refusal);

    // The lines that say why the positions held are in doubt (a chunk was in
    // flight, the table changed, the journal could not be read); empty when
    // they can be trusted. Every move a script asks for is refused while
    // this is not empty, unless the caller accepts the positions.
    std::vector<std::string> PositionDoubts() const { return m_doubts; }
    // The caller takes the positions in doubt as they are: they are recorded
    // and no longer in doubt.
    void AcceptPositions();

    bool Connect(int portIndex) { return m_link.OpenController(portIndex); }
    void Disconnect() { m_link.CloseController(); }
    bool IsConnected() const { return m_link.IsConnected(); }

    // The requests; each forgets an earlier stop as it begins.
    void Go(const GoRequest& r) { m_motion.Go(r); }
    // `request` names it in the move log.
    void HomeReturn(int speed, const char* request = "Reset") {
        m_motion.HomeReturn(speed, request);
    }
    // Clamps the four targets and drives actuators 1 ... 4 there in order.
    void PositionSet(const int targets[kActuators], int speed) {
        m_motion.PositionSet(targets, speed);
    }
    // Writes the four counters to `path`; a failure is told to the operator.
    // False when the file was not written.
    bool SavePositions(const std::string& path);
    // Reads `path` and, while connected, asks the operator the window's
    // question and on Yes drives the actuators there. True when the question
    // was asked, whatever the answer; false when the file could not be read
    // (the operator has been told) or the link is not connected.
    bool ReadPositions(const std::string& path, int speed);
    // The same with the file read already (by a client of the endpoint):
    // the first `lines` targets were read, the rest stand where they are.
    void SetPositionsFrom(int targets[kActuators], int lines, int speed);
    // Asks the link to end the move in flight after its chunk.
    void RequestStop() { m_link.RequestStop(); }
    // The request that ended last was cut short by a stop.
    bool Stopped() const { return m_link.StopRequested(); }

    CActuatorTable m_table;
    // Told every chunk by the link and every request by the motion rule.
    CPositionJournal m_journal;
    CControllerLink m_link;
    CMotion m_motion;

private:
    IOperator& m_op;
    std::vector<std::string> m_doubts;
};

} // namespace steprig
