// The position journal: a durable record of the four counters and the chunk
// in flight, with the actuator table they were counted on, kept in the state
// folder by the one program that holds its lock. It is told every chunk by
// the link and every request by the motion rule, and keeps the move log
// beside it.
#pragma once

#include "journal/JournalFiles.h"
#include "journal/JournalRecord.h"
#include "journal/MoveLog.h"
#include "link/Operator.h"
#include "link/PositionRecorder.h"
#include "model/ActuatorTable.h"

#include <string>

namespace steprig {

class CPositionJournal : public IPositionRecorder {
public:
    enum class Ownership { Owner, HeldElsewhere, Failed };

    // Records are stamped with `table`; write failures are told to `op`.
    CPositionJournal(const CActuatorTable& table, IOperator& op) : m_table(table), m_op(op) {}

    // Makes `folder` where missing and takes the journal's lock in it. Only
    // the owner reads or writes the journal; otherwise every call below does
    // nothing. The reason of a failure is in OpenFailure().
    Ownership Open(const std::string& folder);
    bool IsOwner() const { return m_lock.Held(); }
    const std::string& OpenFailure() const { return m_openFailure; }

    // The journal as the last owner left it; Empty when there is none.
    const JournalRead& Saved() const { return m_saved; }

    // The counters start from `positions`; nothing is written, so that a
    // journal that could not be read stays as it is until the first move.
    void Assume(const int positions[kActuators]);
    // The counters now stand at `positions`: recorded before it returns.
    void Adopt(const int positions[kActuators]);

    // IPositionRecorder.
    void ChunkInFlight(int axis, int from, int to) override;
    void ChunkDone(int axis, int position) override;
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
    void Write();
    // Says the first failure once: at once outside a request, at its end
    // inside one, so that no message box holds a move.
    void Failed(const std::string& text);
    void TellPending();

    const CActuatorTable& m_table;
    IOperator& m_op;
    CFolderLock m_lock;
    CDurableFile m_file;
    CMoveLog m_moveLog;
    std::string m_path;
    std::string m_openFailure;
    JournalRead m_saved;
    JournalState m_state;
    long long m_size = 0;
    bool m_fresh = true; // the next record replaces the file
    bool m_inRequest = false;
    bool m_toldWrite = false;
    bool m_toldMoveLog = false;
    std::string m_pending;
};

} // namespace steprig
