#include "journal/PositionJournal.h"

namespace steprig {

CPositionJournal::Ownership CPositionJournal::Open(const std::string& folder) {
    m_openFailure.clear();
    if (folder.empty()) {
        m_openFailure = "the system names no folder for the program's state";
        return Ownership::Failed;
    }
    const FileResult made = MakeFolders(folder);
    if (!made.ok) {
        m_openFailure = made.reason;
        return Ownership::Failed;
    }
    switch (m_lock.Take(InFolder(folder, kLockName), &m_openFailure)) {
    case CFolderLock::Outcome::Taken:
        break;
    case CFolderLock::Outcome::HeldElsewhere:
        return Ownership::HeldElsewhere;
    case CFolderLock::Outcome::Failed:
        return Ownership::Failed;
    }
    m_path = InFolder(folder, kJournalName);
    m_moveLog.SetPath(InFolder(folder, kMoveLogName));
    std::string bytes;
    bool exists = false;
    const FileResult read = ReadWholeFile(m_path, &bytes, &exists);
    if (!read.ok) {
        m_saved.status = JournalStatus::Damaged;
        m_saved.reason = read.reason;
    } else {
        m_saved = ReadJournal(bytes);
    }
    if (m_saved.status == JournalStatus::Ok)
        m_state.seq = m_saved.state.seq;
    m_fresh = true;
    return Ownership::Owner;
}

void CPositionJournal::Assume(const int positions[kActuators]) {
    for (int i = 0; i < kActuators; ++i)
        m_state.pos[i] = positions[i];
    m_state.axis = -1;
}

void CPositionJournal::Adopt(const int positions[kActuators]) {
    Assume(positions);
    Write();
    TellPending();
}

void CPositionJournal::ChunkInFlight(int axis, int from, int to) {
    if (!IsOwner() || axis < 0 || axis >= kActuators)
        return;
    m_state.pos[axis] = from;
    m_state.axis = axis;
    m_state.from = from;
    m_state.to = to;
    m_moveLog.Chunk(axis, from, to);
    Write();
}

void CPositionJournal::ChunkDone(int axis, int position) {
    if (!IsOwner() || axis < 0 || axis >= kActuators)
        return;
    m_state.pos[axis] = position;
    m_state.axis = -1;
    Write();
}

void CPositionJournal::CountersKept(const int positions[kActuators]) {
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

void CPositionJournal::RequestBegins(const char* name) {
    if (!IsOwner())
        return;
    m_inRequest = true;
    m_moveLog.Begin(name);
}

void CPositionJournal::RequestEnds(RequestEnd how) {
    if (!IsOwner())
        return;
    m_inRequest = false;
    std::string reason;
    if (!m_moveLog.End(how, m_state.pos, &reason) && !m_toldMoveLog) {
        m_toldMoveLog = true;
        m_pending +=
            (m_pending.empty() ? "" : "\n") + ("The move log cannot be written: " + reason);
    }
    TellPending();
}

void CPositionJournal::Write() {
    if (!IsOwner())
        return;
    m_state.table = StampOf(m_table);
    ++m_state.seq;
    const std::string line = EncodeRecord(m_state);
    // A fresh file at the first record of a run passes over whatever a cut
    // write left at the end; later ones keep the file small.
    const bool replace = m_fresh || m_size + static_cast<long long>(line.size()) > kCompactBytes;
    const FileResult r = replace ? m_file.Replace(m_path, line) : m_file.Append(line);
    if (r.ok) {
        m_size = replace ? static_cast<long long>(line.size()) : m_size + line.size();
        m_fresh = false;
        return;
    }
    // What a failed append left is passed over by starting afresh.
    m_fresh = true;
    if (!m_toldWrite) {
        m_toldWrite = true;
        Failed("Positions cannot be recorded: " + r.reason);
    }
}

void CPositionJournal::Failed(const std::string& text) {
    m_pending += (m_pending.empty() ? "" : "\n") + text;
    if (!m_inRequest)
        TellPending();
}

void CPositionJournal::TellPending() {
    if (m_pending.empty())
        return;
    const std::string text = m_pending;
    m_pending.clear();
    m_op.ShowMessage(text);
}

} // namespace steprig
