// The composition every front end holds: the actuator table read from a
// config.txt, the controller link on one serial port, the motion rule over
// both, and the requests built on them (GO, home return, position set, the
// position file). The window and the command-line program run every move
// through this one class, so both send the same bytes for the same request.
#pragma once

#include "core/Operator.h"
#include "journal/PositionJournal.h"
#include "link/Clock.h"
#include "link/ControllerLink.h"
#include "link/SerialPort.h"
#include "model/ActuatorTable.h"
#include "model/ConfigFile.h"
#include "motion/Motion.h"
#include "motion/NamedPositions.h"
#include "rig/MessageRelay.h"
#include "rig/MoveResult.h"
#include "rig/PositionDoubts.h"
#include "rig/RigSnapshot.h"

#include <string>
#include <vector>

namespace steprig {

class Rig {
    // First, as the journal and the link tell the operator through it.
    MessageRelay m_relay;

public:
    // The link reaches the controller through `port`, tells `op` what the
    // operator must know and waits on `clock`. The table starts on its
    // defaults. `journalFile` stands in for the journal's disk (a test's
    // failing one); the real one when null.
    Rig(CSerialPort& port, IOperator& op, IClock& clock, DurableFile* journalFile = nullptr);
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Resets the table to its defaults, applies the file at `path` (a file
    // that cannot be opened leaves the defaults) and derives the step limits.
    // `panels` receives the window's panel values of each configured
    // actuator. Returns the message about refused lines; empty when none.
    std::string LoadTable(const char* path, PanelValues panels[kActuators]);
    // The same for a front end without panels.
    std::string LoadTable(const char* path);

    // How a front end meets positions in doubt: the window asks the
    // operator; a script refuses its moves until the caller accepts them.
    enum class Doubts { Ask, Refuse };

    // The one start on the journal in `folder`, after LoadTable: takes its
    // lock, reads it (also when it cannot be written) and the doubts kept
    // beside it. The positions are certain only when the journal's last
    // record is whole and valid and the lock guards it, or on a first run
    // (the program made the state folder); anything else is doubt. Ask:
    // says why the journal cannot be written and asks whether to move
    // unrecorded (No: every move is refused with the reason); puts doubts
    // and positions off the homes to the operator (Yes takes them; No
    // leaves doubts in doubt and certain positions at the homes). Refuse:
    // keeps the doubts for the caller. False, with the reason in `refusal`,
    // only for Refuse when another Steprig records the positions: the script
    // must not move then, nor touch the journal.
    bool Start(const std::string& folder, Doubts how, std::string* refusal = nullptr);

    // The lines that say why positions are in doubt; empty when all four
    // are certain. Every move a script asks for is refused while this is
    // not empty, unless the caller accepts the positions.
    std::vector<std::string> PositionDoubts() const;
    // Where actuator k stands as the record says.
    ActuatorCertainty Certainty(int k) const;
    // The caller takes the positions as they are: recorded, no longer in
    // doubt, the move log told. False, said to the operator, when they
    // cannot be (an actuator outside its limits, a record not written).
    bool AcceptPositions();
    // Says that actuator k stands at `steps`: sends nothing, records it and
    // clears its doubt. False with the reason in `why`.
    bool Define(int k, int steps, std::string* why);
    // Ask: puts the doubts to the operator, Yes accepts them; after a
    // give-up and at Connect. True when none are left.
    bool AskAboutDoubts();

    // Why every move is refused: the positions cannot be recorded and the
    // front end did not choose to move unrecorded. Empty when moves go out.
    const std::string& MoveRefusal() const { return m_refusal; }
    // Why the last request was ended because a record could not be written;
    // empty when every record was.
    const std::string& NotRecorded() const { return m_journal.WriteFailure(); }
    // The journal file's path; empty when the system names no state folder.
    const std::string& JournalPath() const { return m_journal.Path(); }

    // Opens the controller. A program that could not take the journal at
    // start because another Steprig held it tries again first: when it now
    // gets it, it starts from it (certain positions taken, doubts asked
    // about); when it still cannot, nothing is sent and false is returned.
    // Ask: doubts still open are put to the operator again.
    bool Connect(int portIndex);
    void Disconnect() { m_link.CloseController(); }
    bool IsConnected() const { return m_link.IsConnected(); }

    // What a request does with a target beyond a limit: cut it to the limit
    // (the window's rule), or refuse the whole request, sending nothing.
    enum class Limits { Clamp, Refuse };

    // Where a GO, or a position set of the first `count` of `targets`, would
    // drive the actuators: Refused (BeyondLimit) when a target lies beyond a
    // limit and `limits` is Refuse, else the targets as clamped. Sends
    // nothing, so a front end may ask before it connects; each request asks
    // it again.
    MoveResult Aim(const GoRequest& r, Limits limits) const;
    MoveResult Aim(const int targets[kActuators], int count, Limits limits) const;

    // The requests; each forgets an earlier stop as it begins and returns
    // how it ended. While MoveRefusal() is not empty each says it and sends
    // nothing.
    MoveResult Go(const GoRequest& r, Limits limits = Limits::Clamp);
    // `request` names it in the move log.
    MoveResult HomeReturn(int speed, const char* request = "Reset");
    // Drives actuators 1 ... 4 in order to the four targets.
    MoveResult PositionSet(const int targets[kActuators], int speed, Limits limits = Limits::Clamp);
    // The same in `order` (actuator indexes, each once): a named position's.
    MoveResult PositionSetInOrder(const int targets[kActuators], int speed,
                                  const int order[kActuators], Limits limits);

    // The state folder Start was given; empty before it or when the system
    // names none. The named positions and the sample limits live there.
    const std::string& Folder() const { return m_folder; }
    const SampleLimits& Sample() const { return m_motion.Sample(); }
    // Sets actuator k's sample limits (steps, inside the table's) and keeps
    // them beside the journal; false with the reason, nothing changed.
    bool SetSampleLimits(int k, int lo, int hi, std::string* why);
    // Removes actuator k's sample limits; false with the reason.
    bool ClearSampleLimits(int k, std::string* why);
    // Writes the four counters to `path`; a failure is told to the operator.
    // Positions in doubt are put to the operator first and not written
    // unless taken.
    // False when the file was not written.
    bool SavePositions(const std::string& path);
    // Reads `path` by the window's rule and, while connected, asks the
    // operator the window's question and on Yes drives the actuators there.
    // Refused: BadFile when the file could not be read (the operator has
    // been told), NotConnected, Declined on No.
    MoveResult ReadPositions(const std::string& path, int speed);
    // The same with the file read already (by a script): the first `lines`
    // targets were read, the rest stand where they are.
    MoveResult SetPositionsFrom(const int targets[kActuators], int lines, int speed,
                                Limits limits = Limits::Clamp);
    // A jog: actuator `axis` moves toward `direction` (> 0 up, < 0 down) at
    // `speed` while the jog hold is held, in chunks short enough that it
    // stops within kJogEndMs of the release, never past its limits, then
    // takes up backlash. A jog that ends at a limit says so in `cuts`, with
    // `clamped` set. The front end presses the hold before the request
    // starts, so a release that comes before the engine takes it up is not
    // lost; a hold released by then sends nothing.
    MoveResult Jog(int axis, int direction, int speed);
    // Called as a jog control is pressed, before the jog starts.
    void PressJog() { m_jogHold.Press(); }
    // Called as it is released; from any thread.
    void ReleaseJog() { m_jogHold.Release(); }
    // The steps a jog of actuator `axis` may reach: the table's limits,
    // narrowed by the sample limits where they are set.
    void JogBounds(int axis, int* lo, int* hi) const;
    // The counters, doubts, certainties, the chunk in flight and the
    // connection as they stand: what a front end reads while the engine
    // runs a request.
    RigSnapshot Snapshot() const;
    // Read's path for a named position: while connected, asks the window's
    // question naming the entry and on Yes drives the actuators there, in
    // its order; the targets are clamped as Read clamps them.
    MoveResult GoToNamed(const NamedPosition& entry, int speed);
    // The request that ended last was cut short by a stop.
    bool Stopped() const { return m_link.StopRequested(); }
    // Asks the move that runs to end after its chunk in flight; for an event
    // loop, a signal handler or another thread. It releases a jog's hold
    // too, so that a stop the jog's start forgets still ends the jog.
    void RequestStop() {
        m_jogHold.Release();
        m_link.RequestStop();
    }

    CActuatorTable m_table;
    // Told every chunk by the link and every request by the motion rule.
    PositionJournal m_journal;
    CControllerLink m_link;
    CMotion m_motion;

private:
    // The start's decision on the saved state; `askCertain`: certain
    // positions off the homes are put to the operator too, as at start;
    // `firstRun`: the program made the state folder.
    void TakeSaved(Doubts how, bool askCertain, bool firstRun);
    // May a request go out? Says the refusal in `r` and to the operator
    // when not.
    bool MayMove(MoveResult& r);
    // Refuses `r` when the link is not connected: a request sends nothing
    // then.
    bool Connected(MoveResult& r) const;
    // SetPositionsFrom; `askMayMove` false where the caller asked already.
    MoveResult DriveTo(const int read[kActuators], int lines, int speed, Limits limits,
                       bool askMayMove);
    // A result with the positions as they stand and the targets there.
    MoveResult Standing() const;
    // Takes `wanted` as actuator `axis`'s target in `r`, cut to the limits;
    // a cut one refuses `r` under Limits::Refuse.
    void LimitTarget(int axis, long long wanted, Limits limits, MoveResult& r) const;
    // After a request that ran: how it ended, where the actuators stand, what
    // the operator was told.
    MoveResult& Finish(RequestEnd how, MoveResult& r);
    // After a request: a give-up that left a chunk in flight, or a move
    // not recorded, puts positions in doubt.
    void AfterRequest();
    // Adds a doubt and keeps it beside the journal.
    void AddDoubt(const Doubt& d);
    // Before a request's first step: a program that moves without recording
    // marks the journal stale beside it, once.
    void MarkUnrecorded();
    // Reads the sample limits kept in the state folder; a damaged file
    // refuses every move, as the limits it held cannot be kept.
    void LoadSampleLimits();
    // Writes `s` beside the journal and takes it.
    bool KeepSampleLimits(const SampleLimits& s, std::string* why);
    // Writes the doubts beside the journal; a failure refuses every move,
    // since the next start would take the positions as certain.
    void KeepDoubts();
    // Why the positions cannot be recorded as they are now; empty when
    // they can.
    std::string WhyNotRecordable() const;

    IOperator& m_op;
    std::vector<Doubt> m_doubts;
    std::string m_folder;
    std::string m_refusal;
    Doubts m_how = Doubts::Ask;
    // A jog's limit line for actuator `axis`, standing at `bound`.
    std::string JogLimitLine(int axis, int bound, bool upper) const;

    JogHold m_jogHold;
    // The lock was held by another Steprig at start: Connect tries again.
    bool m_heldAtStart = false;
    // This program's unrecorded moves are marked beside the journal.
    bool m_unrecordedMarked = false;
};

} // namespace steprig
