#include "rig/Rig.h"

#include "journal/StartCheck.h"
#include "motion/PositionCommands.h"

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

bool Rig::StartJournal(const std::string& folder) {
    return steprig::StartJournal(m_journal, m_table, m_op, folder);
}

namespace {

// The start question's lines that say why, without the question itself.
std::vector<std::string> DoubtLines(const JournalState& s, const CActuatorTable& table) {
    std::vector<std::string> lines;
    const std::string text = StartQuestion(s, table);
    for (std::size_t b = 0; b < text.size();) {
        const std::size_t e = text.find('\n', b);
        lines.push_back(text.substr(b, e - b));
        b = e == std::string::npos ? text.size() : e + 1;
    }
    lines.pop_back(); // "Take these positions?"
    return lines;
}

} // namespace

bool Rig::OpenJournal(const std::string& folder, std::string* refusal) {
    m_doubts.clear();
    switch (m_journal.Open(folder)) {
    case CPositionJournal::Ownership::Owner:
        break;
    case CPositionJournal::Ownership::HeldElsewhere:
        *refusal = kJournalHeldElsewhere;
        return false;
    case CPositionJournal::Ownership::Failed:
        m_op.ShowMessage("Positions cannot be recorded: " + m_journal.OpenFailure());
        return true;
    }
    const JournalRead& saved = m_journal.Saved();
    if (saved.status == JournalStatus::Damaged) {
        // Nothing is known of where the actuators stand: the homes, in doubt.
        m_doubts.push_back("The saved positions could not be read: " + saved.reason);
    } else if (saved.status == JournalStatus::Ok) {
        SavedPositions(saved.state, m_table.m_nPos);
        // Positions other than the homes are what a script expects to go on
        // from; only a cut chunk or another table leave them in doubt.
        if (saved.state.axis >= 0 || saved.state.table != StampOf(m_table))
            m_doubts = DoubtLines(saved.state, m_table);
    }
    m_journal.Assume(m_table.m_nPos);
    return true;
}

void Rig::AcceptPositions() {
    if (m_doubts.empty())
        return;
    m_doubts.clear();
    m_journal.Adopt(m_table.m_nPos);
}

bool Rig::SavePositions(const std::string& path) {
    return steprig::SavePositions(path, m_table, m_op);
}

bool Rig::ReadPositions(const std::string& path, int speed) {
    return steprig::ReadPositions(path, m_table, m_motion, m_link, m_op, speed);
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
