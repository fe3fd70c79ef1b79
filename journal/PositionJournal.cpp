#include "journal/PositionJournal.h"

namespace steprig {

namespace {

// The program keeps the file under kCompactBytes plus one record: more than
// that is read as its tail only, so that no file makes a start slow or big.
constexpr long long kTailBytes = PositionJournal::kCompactBytes + 4096;

// The journal file at `path`. Nothing there is Empty only on a first run.
JournalRead ReadJournalFile(const std::string& path, bool firstRun) {
    std::string bytes;
    FileFound found = FileFound::Nothing;
    long long size = 0;
    const FileResult read = ReadFileTail(path, kTailBytes, &bytes, &found, &size);
    JournalRead saved;
    switch (found) {
    case FileFound::Regular:
        if (read.ok)
            return ReadJournal(bytes, size > kTailBytes);
        saved.status = JournalStatus::Damaged;
        saved.reason = read.reason;
        break;
    case FileFound::Nothing:
        if (!firstRun) {
            saved.status = JournalStatus::Missing;
            saved.reason = path + " is missing";
        }
        break;
    case FileFound::NotRegular:
    case FileFound::NoFolder:
        saved.status = JournalStatus::Missing;
        saved.reason = read.reason;
        break;
    case FileFound::Unreadable:
        saved.status = JournalStatus::Damaged;
        saved.reason = read.reason;
        break;
    }
    return saved;
}

} // namespace

JournalRead ReadSavedJournal(const std::string& folder) {
    // No state folder at all: no program of this name ever ran here.
    if (folder.empty() || !PathExists(folder))
        return {};
    return ReadJournalFile(InFolder(folder, PositionJournal::kJournalName), false);
}

PositionJournal::Ownership PositionJournal::Open(const std::string& folder) {
    m_openFailure.clear();
    m_folder = folder;
    m_path.clear();
    if (folder.empty()) {
        m_openFailure = "the system names no folder for the program's state";
        return Ownership::Failed;
    }
    m_path = InFolder(folder, kJournalName);
    m_moveLog.SetPath(InFolder(folder, kMoveLogName));
    m_firstRun = false;
    const FileResult made = MakeFolders(folder, &m_firstRun);
    if (!made.ok) {
        m_openFailure = made.reason;
        Read();
        return Ownership::Failed;
    }
    return Retake();
}

PositionJournal::Ownership PositionJournal::Retake() {
    if (m_folder.empty())
        return Ownership::Failed;
    Ownership own = Ownership::Owner;
    switch (m_lock.Take(InFolder(m_folder, kLockName), &m_openFailure)) {
    case FolderLock::Outcome::Taken:
        m_openFailure.clear();
        break;
    case FolderLock::Outcome::HeldElsewhere:
        own = Ownership::HeldElsewhere;
        break;
    case FolderLock::Outcome::HeldByOther:
        own = Ownership::HeldByOther;
        break;
    case FolderLock::Outcome::Failed:
        own = Ownership::Failed;
        break;
    }
    // Read after the lock is taken, so that the owner reads what no one
    // else writes any more.
    Read();
    m_fresh = true;
    return own;
}

void PositionJournal::Read() {
    m_saved = ReadJournalFile(m_path, m_firstRun);
    m_state = JournalState();
    if (m_saved.status == JournalStatus::Ok)
        m_state = m_saved.state;
}

void PositionJournal::Assume(const int positions[kActuators]) {
    for (int i = 0; i < kActuators; ++i)
        m_state.pos[i] = positions[i];
    m_state.axis = -1;
    m_resync = false;
}

bool PositionJournal::Adopt(const int positions[kActuators]) {
    Assume(positions);
    const bool ok = Write();
    TellPending();
    return ok;
}

bool PositionJournal::ChunkInFlight(int axis, int from, int to) {
    if (!IsOwner() || !IsActuatorIndex(axis))
        return true;
    if (m_resync) {
        for (int i = 0; i < kActuators; ++i)
            m_state.pos[i] = m_table.m_nPos[i];
        m_resync = false;
    }
    m_state.pos[axis] = from;
    m_state.axis = axis;
    m_state.from = from;
    m_state.to = to;
    // Only a chunk whose record holds goes out, so only that one is logged.
    if (!Write())
        return false;
    m_moveLog.Chunk(axis, from, to);
    return true;
}

bool PositionJournal::ChunkDone(int axis, int position) {
    if (!IsOwner() || !IsActuatorIndex(axis))
        return true;
    m_state.pos[axis] = position;
    m_state.axis = -1;
    return Write();
}

void PositionJournal::CountersKept(const int positions[kActuators]) {
    if (!IsOwner())
        return;
    bool same = m_state.axis < 0;
    for (int i = 0; i < kActuators; ++i)
        same = same && m_state.pos[i] == positions[i];
    if (same)
        return; // already the last record
    Assume(positions);
    Write();
}

void PositionJournal::RequestBegins(const char* name) {
    m_writeFailure.clear();
    if (!IsOwner())
        return;
    m_inRequest = true;
    m_moveLog.Begin(name);
}

void PositionJournal::RequestEnds(RequestEnd how) {
    if (!IsOwner())
        return;
    m_inRequest = false;
    // A give-up leaves the chunk in flight recorded; the program goes on
    // from its counters should it move again.
    if (how == RequestEnd::GaveUp && m_state.axis >= 0)
        m_resync = true;
    // What a failed record meant for the move is known only now.
    if (m_toldFailure)
        m_pending += how == RequestEnd::Unrecorded
                         ? "\nThe actuator reached its target; its position could not be recorded."
                         : "\nThe move was stopped.";
    m_toldFailure = false;
    std::string reason;
    if (!m_moveLog.End(how, m_state.pos, &reason) && !m_toldMoveLog) {
        m_toldMoveLog = true;
        m_pending +=
            (m_pending.empty() ? "" : "\n") + ("The move log cannot be written: " + reason);
    }
    TellPending();
}

bool PositionJournal::Write() {
    if (!IsOwner())
        return true;
    std::string lost;
    if (!m_lock.Intact(&lost)) {
        Failed(lost);
        return false;
    }
    m_state.table = StampOf(m_table);
    ++m_state.seq;
    const std::string line = EncodeRecord(m_state);
    // A fresh file at the first record of a run passes over whatever a cut
    // write left at the end; later ones keep the file small. A journal
    // removed or replaced under its owner is made again at its path: each
    // record holds the whole state, and the owner alone knows it.
    const bool replace = m_fresh || !m_file->StillAtPath() ||
                         m_size + static_cast<long long>(line.size()) > kCompactBytes;
    const FileResult r = replace ? m_file->Replace(m_path, line) : m_file->Append(line);
    if (r.ok) {
        m_size = replace ? static_cast<long long>(line.size()) : m_size + line.size();
        m_fresh = false;
        return true;
    }
    // What a failed append left is passed over by starting afresh.
    m_fresh = true;
    Failed(r.reason);
    return false;
}

void PositionJournal::Failed(const std::string& reason) {
    // Once a request: the first failure stops the move.
    if (m_inRequest && !m_writeFailure.empty())
        return;
    m_writeFailure = reason;
    m_toldFailure = m_inRequest;
    m_pending +=
        (m_pending.empty() ? "" : "\n") + std::string("Positions cannot be recorded: ") + reason;
    if (!m_inRequest)
        TellPending();
}

void PositionJournal::TellPending() {
    if (m_pending.empty())
        return;
    const std::string text = m_pending;
    m_pending.clear();
    m_op.ShowMessage(text);
}

} // namespace steprig
