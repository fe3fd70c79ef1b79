// The position journal: a durable record of the four counters and the chunk
// in flight, with the actuator table they were counted on, kept in the state
// folder by the one program that holds its lock. It is told every chunk by
// the link and every request by the motion rule, and keeps the move log
// beside it. A record that cannot be written ends the move: nothing goes out
// that the journal does not hold.
#pragma once

#include "core/Operator.h"
#include "core/PositionRecorder.h"
#include "files/DurableFiles.h"
#include "journal/JournalRecord.h"
#include "journal/MoveLog.h"
#include "model/ActuatorTable.h"

#include <string>

namespace steprig {

class PositionJournal : public IPositionRecorder {
public:
    enum class Ownership { Owner, HeldElsewhere, HeldByOther, Failed };

    // Records are stamped with `table`; write failures are told to `op`.
    // `file` stands in for the disk (a test's failing one); the real one when
    // null.
    PositionJournal(const CActuatorTable& table, IOperator& op, DurableFile* file = nullptr)
        : m_table(table), m_op(op), m_file(file ? file : &m_realFile) {}

    // Makes `folder` where missing, reads the journal in it and takes its
    // lock. Only the owner writes the journal; otherwise every call below
    // writes nothing. The journal is read whoever holds it, so that a
    // program that cannot record still knows the saved positions. The
    // reason of a failure is in OpenFailure().
    Ownership Open(const std::string& folder);
    // Tries the lock again after HeldElsewhere and reads the journal again.
    Ownership Retake();
    bool IsOwner() const { return m_lock.Held(); }
    const std::string& OpenFailure() const { return m_openFailure; }
    // The journal file's path; empty before Open.
    const std::string& Path() const { return m_path; }

    // The journal as the last owner left it; Empty on a first run only (see
    // JournalStatus).
    const JournalRead& Saved() const { return m_saved; }
    // What is recorded now: the last record written, or the one read.
    const JournalState& Current() const { return m_state; }

    // The counters start from `positions`; nothing is written, so that a
    // journal that could not be read stays as it is until the first move.
    void Assume(const int positions[kActuators]);
    // The counters now stand at `positions`: recorded before it returns.
    // False when the record could not be written (the operator is told).
    bool Adopt(const int positions[kActuators]);

    // Why the last request's records could not be written; empty when they
    // were. Forgotten as the next request begins.
    const std::string& WriteFailure() const { return m_writeFailure; }
    // Forgets it: a request that sends nothing begins no request here.
    void ForgetWriteFailure() { m_writeFailure.clear(); }
    // The move log beside the journal, for the requests that send nothing.
    CMoveLog& MoveLog() { return m_moveLog; }

    // IPositionRecorder.
    bool ChunkInFlight(int axis, int from, int to) override;
    bool ChunkDone(int axis, int position) override;
    void CountersKept(const int positions[kActuators]) override;
    void RequestBegins(const char* name) override;
    void RequestEnds(RequestEnd how) override;

    // The journal's file names in its folder.
    static constexpr char kJournalName[] = "positions.journal";
    static constexpr char kLockName[] = "positions.lock";
    static constexpr char kMoveLogName[] = "moves.log";
    // Past this size the next record starts a fresh file holding it alone.
    static constexpr long long kCompactBytes = 64 * 1024;

private:
    void Read();
    bool Write();
    // Says a failure: at once outside a request, at its end inside one, so
    // that no message box holds a move; once a request.
    void Failed(const std::string& text);
    void TellPending();

    const CActuatorTable& m_table;
    IOperator& m_op;
    DurableFile m_realFile;
    DurableFile* m_file;
    FolderLock m_lock;
    CMoveLog m_moveLog;
    std::string m_folder;
    std::string m_path;
    std::string m_openFailure;
    JournalRead m_saved;
    JournalState m_state;
    long long m_size = 0;
    bool m_fresh = true;     // the next record replaces the file
    bool m_firstRun = false; // Open made the state folder
    bool m_inRequest = false;
    // A give-up left a chunk in flight: the next record takes the other
    // counters from the table, as the program goes on from them.
    bool m_resync = false;
    bool m_toldMoveLog = false;
    // A record of the request that runs failed: its end says what came of
    // the move.
    bool m_toldFailure = false;
    std::string m_writeFailure;
    std::string m_pending;
};

// The journal in `folder` as its last owner left it, read without its lock
// and without making or changing anything, for a program that only looks;
// its owner may be writing it meanwhile. Empty when there is no state
// folder; Missing when the folder holds no journal.
JournalRead ReadSavedJournal(const std::string& folder);

} // namespace steprig
