#include "rig/Rig.h"

#include "motion/PositionCommands.h"
#include "rig/PositionDoubts.h"

#include <algorithm>
#include <cstdio>

namespace steprig {

Rig::Rig(CSerialPort& port, IOperator& op, IClock& clock)
    : m_journal(m_table, op), m_link(m_table, port, op, clock), m_motion(m_table, m_link),
      m_op(op) {
    m_link.SetRecorder(&m_journal);
    m_motion.SetRecorder(&m_journal);
}

std::string Rig::LoadTable(const char* path, PanelValues panels[kActuators]) {
    m_table.SetDefaults();
    const ConfigFile cfg = ReadConfigFile(path);
    ApplyConfig(cfg, m_table, panels);
    m_table.DeriveLimits();
    return DescribeRefusals(cfg);
}

std::string Rig::LoadTable(const char* path) {
    PanelValues panels[kActuators];
    for (int k = 0; k < kActuators; ++k)
        panels[k] = DefaultPanel(k);
    return LoadTable(path, panels);
}

bool Rig::Start(const std::string& folder, Doubts how, std::string* refusal) {
    m_how = how;
    m_doubts.clear();
    m_refusal.clear();
    m_heldAtStart = false;
    switch (m_journal.Open(folder)) {
    case PositionJournal::Ownership::Owner:
        break;
    case PositionJournal::Ownership::HeldElsewhere:
        if (how == Doubts::Refuse) {
            if (refusal)
                *refusal = kJournalHeldElsewhere;
            return false;
        }
        // The journal moves under the other program's hands: its positions
        // are taken once this one holds it, at Connect.
        m_heldAtStart = true;
        m_seenSeq = -2;
        m_op.ShowMessage(kJournalHeldElsewhere);
        return true;
    case PositionJournal::Ownership::HeldByOther:
    case PositionJournal::Ownership::Failed: {
        const std::string why = kCannotRecord + m_journal.OpenFailure();
        // The operator may choose to move as without a journal; a script
        // never moves unrecorded.
        if (how == Doubts::Refuse ||
            !m_op.AskYesNo(why + "\nMove the actuators without recording their positions?"))
            m_refusal = why;
        break;
    }
    }
    TakeSaved(how, true);
    return true;
}

void Rig::TakeSaved(Doubts how, bool askCertain) {
    const JournalRead& saved = m_journal.Saved();
    m_seenSeq = saved.status == JournalStatus::Ok ? saved.state.seq : -1;
    m_seenStatus = saved.status;
    if (saved.status == JournalStatus::Damaged || saved.status == JournalStatus::Missing) {
        // Nothing is known of where the actuators stand: the homes, in doubt.
        const std::string line = UnreadableLine(saved.reason);
        if (how == Doubts::Refuse)
            m_doubts.push_back(line);
        else
            m_op.ShowMessage(line);
        m_journal.Assume(m_table.m_nPos);
        return;
    }
    if (saved.status == JournalStatus::Empty) {
        // A first run: the homes are recorded at once, so that a state
        // folder without a journal always means a journal lost.
        m_journal.Adopt(m_table.m_nPos);
        return;
    }
    const std::vector<std::string> reasons = DoubtReasons(saved.state, m_table);
    if (how == Doubts::Refuse) {
        // Positions other than the homes are what a script expects to go on
        // from; only a cut chunk or another table leave them in doubt.
        SavedPositions(saved.state, m_table.m_nPos);
        m_doubts = reasons;
        m_journal.Assume(m_table.m_nPos);
        return;
    }
    const bool ask = askCertain ? InDoubt(saved.state, m_table) : !reasons.empty();
    if (!ask) {
        SavedPositions(saved.state, m_table.m_nPos);
        m_journal.Assume(m_table.m_nPos);
        return;
    }
    if (m_op.AskYesNo(StartQuestion(saved.state, m_table)))
        SavedPositions(saved.state, m_table.m_nPos);
    m_journal.Adopt(m_table.m_nPos);
}

bool Rig::Connect(int portIndex) {
    if (m_link.IsConnected())
        return true;
    if (m_heldAtStart) {
        if (m_journal.Retake() != PositionJournal::Ownership::Owner) {
            m_op.ShowMessage(kJournalHeldAtConnect);
            return false;
        }
        m_heldAtStart = false;
        // Read again now that no one else writes it: what changed since the
        // start is taken, doubts asked about.
        const JournalRead& saved = m_journal.Saved();
        const long long seq = saved.status == JournalStatus::Ok ? saved.state.seq : -1;
        if (seq != m_seenSeq || saved.status != m_seenStatus)
            TakeSaved(m_how, false);
        else
            m_journal.Assume(m_table.m_nPos);
    }
    return m_link.OpenController(portIndex);
}

void Rig::AcceptPositions() {
    if (m_doubts.empty())
        return;
    m_doubts.clear();
    m_journal.Adopt(m_table.m_nPos);
}

bool Rig::MayMove() {
    m_journal.ForgetWriteFailure();
    if (m_refusal.empty())
        return true;
    m_op.ShowMessage(m_refusal + "\nNothing was sent.");
    return false;
}

void Rig::AfterRequest() {
    const JournalState& now = m_journal.Current();
    if (m_link.IsConnected() || !m_journal.IsOwner() || now.axis < 0)
        return;
    char line[160];
    std::snprintf(line, sizeof line, "Actuator #%d was moving: it stands between %d and %d.",
                  now.axis + 1, now.from, now.to);
    if (std::find(m_doubts.begin(), m_doubts.end(), line) == m_doubts.end())
        m_doubts.push_back(line);
}

void Rig::Go(const GoRequest& r) {
    if (!MayMove())
        return;
    m_motion.Go(r);
    AfterRequest();
}

void Rig::HomeReturn(int speed, const char* request) {
    if (!MayMove())
        return;
    m_motion.HomeReturn(speed, request);
    AfterRequest();
}

void Rig::PositionSet(const int targets[kActuators], int speed) {
    if (!MayMove())
        return;
    m_motion.PositionSet(targets, speed);
    AfterRequest();
}

bool Rig::SavePositions(const std::string& path) {
    return steprig::SavePositions(path, m_table, m_op);
}

bool Rig::ReadPositions(const std::string& path, int speed) {
    if (!MayMove())
        return false;
    const bool asked = steprig::ReadPositions(path, m_table, m_motion, m_link, m_op, speed);
    AfterRequest();
    return asked;
}

void Rig::SetPositionsFrom(int targets[kActuators], int lines, int speed) {
    if (!m_link.IsConnected())
        return;
    // As Read does with the file's targets: only those read are clamped and
    // driven to.
    m_motion.ClampTargets(targets, lines);
    if (m_op.AskYesNo(SetPositionsQuestion(targets)))
        m_motion.PositionSet(targets, speed, lines);
}

} // namespace steprig
