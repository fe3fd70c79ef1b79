#include "rig/Rig.h"

#include "motion/PositionCommands.h"
#include "motion/PositionFile.h"
#include "rig/PositionDoubts.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace steprig {

Rig::Rig(CSerialPort& port, IOperator& op, IClock& clock, DurableFile* journalFile)
    : m_relay(op), m_journal(m_table, m_relay, journalFile), m_link(m_table, port, m_relay, clock),
      m_motion(m_table, m_link), m_op(op) {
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
    if (saved.status == JournalStatus::Damaged) {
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
        m_journal.Assume(m_table.m_nPos);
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

namespace {

// A unit amount as the status shows it: enough digits to read back the same.
std::string Units(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

} // namespace

MoveResult Rig::Standing() const {
    MoveResult r;
    for (int i = 0; i < kActuators; ++i)
        r.positions[i] = r.targets[i] = m_table.m_nPos[i];
    r.reached = true;
    return r;
}

void Rig::LimitTarget(int axis, long long wanted, Limits limits, MoveResult& r) const {
    const long long lo = m_table.m_nMinStep[axis];
    const long long hi = m_table.m_nMaxStep[axis];
    // The upper limit first, as the window's rule cuts.
    const long long cut = wanted > hi ? hi : wanted < lo ? lo : wanted;
    r.targets[axis] = static_cast<int>(cut);
    if (cut == wanted)
        return;
    const std::string unit =
        m_table.m_szUnit[axis][0] ? std::string(" ") + m_table.m_szUnit[axis] : "";
    const int limit = static_cast<int>(cut);
    const double wantedUnits = m_table.UnitsFromSteps(
        static_cast<int>(std::max<long long>(std::min<long long>(wanted, INT_MAX), INT_MIN)), axis);
    const std::string line = "Actuator #" + std::to_string(axis + 1) + ": the target " +
                             Units(wantedUnits) + unit + " (" + std::to_string(wanted) +
                             " steps) lies beyond its " + (wanted > hi ? "upper" : "lower") +
                             " limit " + Units(m_table.UnitsFromSteps(limit, axis)) + unit + " (" +
                             std::to_string(limit) + " steps)";
    if (limits == Limits::Clamp) {
        r.clamped = true;
        r.cuts.push_back(line + "; clamped to it.");
        return;
    }
    r.end = MoveEnd::Refused;
    r.refusal = Refusal::BeyondLimit;
    r.why.push_back(line + ".");
}

MoveResult Rig::Aim(const GoRequest& g, Limits limits) const {
    MoveResult r = Standing();
    if (g.actuator < 0 || g.actuator >= kActuators)
        return r;
    LimitTarget(g.actuator, m_motion.GoTarget(g), limits, r);
    if (r.end == MoveEnd::Refused)
        r.why.push_back("Nothing was sent.");
    r.reached = r.targets[g.actuator] == r.positions[g.actuator];
    return r;
}

MoveResult Rig::Aim(const int targets[kActuators], int count, Limits limits) const {
    MoveResult r = Standing();
    for (int i = 0; i < kActuators && i < count; ++i)
        LimitTarget(i, targets[i], limits, r);
    if (r.end == MoveEnd::Refused)
        r.why.push_back("Nothing was sent.");
    for (int i = 0; i < kActuators; ++i)
        r.reached = r.reached && r.targets[i] == r.positions[i];
    return r;
}

bool Rig::MayMove(MoveResult& r) {
    m_journal.ForgetWriteFailure();
    m_relay.Take();
    if (m_refusal.empty())
        return true;
    m_relay.ShowMessage(m_refusal + "\nNothing was sent.");
    r.end = MoveEnd::Refused;
    r.refusal = Refusal::CannotRecord;
    r.why = {m_refusal, "Nothing was sent."};
    r.messages = m_relay.Take();
    return false;
}

bool Rig::Connected(MoveResult& r) const {
    if (m_link.IsConnected())
        return true;
    r.end = MoveEnd::Refused;
    r.refusal = Refusal::NotConnected;
    r.why = {"Steprig is not connected to the controller."};
    return false;
}

MoveResult& Rig::Finish(RequestEnd how, MoveResult& r) {
    switch (how) {
    case RequestEnd::Done:
        r.end = MoveEnd::Done;
        break;
    case RequestEnd::Stopped:
        r.end = MoveEnd::Stopped;
        r.why = {"stopped after the chunk in flight"};
        break;
    case RequestEnd::GaveUp:
        r.end = MoveEnd::GaveUp;
        break;
    case RequestEnd::NotRecorded:
    case RequestEnd::Unrecorded:
        r.end = MoveEnd::NotRecorded;
        break;
    }
    // A stop whose counters could not be recorded after it.
    if (r.end == MoveEnd::Stopped && !m_journal.WriteFailure().empty())
        r.end = MoveEnd::NotRecorded;
    r.messages = m_relay.Take();
    if (r.end == MoveEnd::GaveUp || r.end == MoveEnd::NotRecorded) {
        r.why.clear();
        for (const std::string& m : r.messages) {
            std::size_t b = 0;
            while (b <= m.size()) {
                const std::size_t e = std::min(m.find('\n', b), m.size());
                if (e > b)
                    r.why.push_back(m.substr(b, e - b));
                b = e + 1;
            }
        }
    }
    r.reached = true;
    for (int i = 0; i < kActuators; ++i) {
        r.positions[i] = m_table.m_nPos[i];
        r.reached = r.reached && r.positions[i] == r.targets[i];
    }
    AfterRequest();
    return r;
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

MoveResult Rig::Go(const GoRequest& g, Limits limits) {
    MoveResult r = Aim(g, limits);
    if (r.end == MoveEnd::Refused || !MayMove(r) || !Connected(r))
        return r;
    return Finish(m_motion.Go(g), r);
}

MoveResult Rig::HomeReturn(int speed, const char* request) {
    MoveResult r = Standing();
    for (int i = 0; i < kActuators; ++i)
        r.targets[i] = m_table.m_nHome[i];
    if (!MayMove(r) || !Connected(r))
        return r;
    return Finish(m_motion.HomeReturn(speed, request), r);
}

MoveResult Rig::PositionSet(const int targets[kActuators], int speed, Limits limits) {
    MoveResult r = Aim(targets, kActuators, limits);
    if (r.end == MoveEnd::Refused || !MayMove(r) || !Connected(r))
        return r;
    return Finish(m_motion.PositionSet(targets, speed), r);
}

bool Rig::SavePositions(const std::string& path) {
    return steprig::SavePositions(path, m_table, m_op);
}

MoveResult Rig::ReadPositions(const std::string& path, int speed) {
    MoveResult r = Standing();
    if (!MayMove(r))
        return r;
    // A line the file lacks leaves its actuator where it stands.
    int targets[kActuators];
    for (int i = 0; i < kActuators; ++i)
        targets[i] = m_table.m_nPos[i];
    int lines = 0;
    if (!ReadPositionFile(path, targets, &lines)) {
        m_op.ShowMessage("Can't open file");
        r.end = MoveEnd::Refused;
        r.refusal = Refusal::BadFile;
        r.why = {"Can't open file"};
        return r;
    }
    return SetPositionsFrom(targets, lines, speed);
}

MoveResult Rig::SetPositionsFrom(const int read[kActuators], int lines, int speed, Limits limits) {
    MoveResult r = Aim(read, lines, limits);
    if (r.end == MoveEnd::Refused)
        return r;
    if (!Connected(r))
        return r;
    // As Read does with the file's targets: only those read are clamped and
    // driven to; the question shows them as they will be.
    if (!m_op.AskYesNo(SetPositionsQuestion(r.targets))) {
        r.end = MoveEnd::Refused;
        r.refusal = Refusal::Declined;
        return r;
    }
    if (!MayMove(r))
        return r;
    return Finish(m_motion.PositionSet(r.targets, speed, lines), r);
}

} // namespace steprig
