/*
 * Rig ties the actuator table, the position journal, the serial link and the motion layer into the
 * requests a front end makes. Start opens the journal in the state folder, and TakeSaved turns
 * what the journal holds into counters and doubts. Connect may first take the journal over and ask
 * about doubts, then opens the controller. Each move passes through Aim for clamping, MayMove for
 * recordability, Connected, the motion call, and Finish. Finish fills the MoveResult, and through
 * AfterRequest it adds any doubt the move left. KeepDoubts mirrors the doubts into the doubt file
 * for the next start.
 */
#include "rig/Rig.h"

#include "files/DurableFiles.h"
#include "files/FileReplace.h"
#include "motion/PositionCommands.h"
#include "motion/PositionFile.h"
#include "rig/DoubtFile.h"
#include "rig/PositionDoubts.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace steprig {

namespace {

constexpr char kNotSaved[] = "Positions in doubt are not saved.";
// A few lines; more is no file of ours.
constexpr long long kMaxSampleLimitsBytes = 4096;
const std::string kLimitsUnreadable = "The sample limits cannot be read: ";

} // namespace

Rig::Rig(CSerialPort& port, IOperator& op, IClock& clock, DurableFile* journalFile)
    : m_relay(op), m_journal(m_table, m_relay, journalFile), m_link(m_table, port, m_relay, clock),
      m_motion(m_table, m_link), m_op(op) {
    // The link and the motion layer both record through the one journal.
    m_link.SetRecorder(&m_journal);
    m_motion.SetRecorder(&m_journal);
}

std::string Rig::LoadTable(const char* path, PanelValues panels[kActuators]) {
    // Defaults come first, so any value the config leaves out or refuses keeps its default; the
    // limits are derived only after every value is applied.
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
    m_unrecordedMarked = false;
    m_folder = folder;
    // This runs after m_refusal is cleared, so an unreadable limits file can refuse moves from the
    // start.
    LoadSampleLimits();
    // Only a folder this program makes proves that nothing moved before.
    const bool firstRun = !folder.empty() && !PathExists(folder);
    switch (m_journal.Open(folder)) {
    case PositionJournal::Ownership::Owner:
        break;
    case PositionJournal::Ownership::HeldElsewhere: {
        // A script stops here. An interactive start goes on and shows the other program's
        // positions in doubt.
        if (how == Doubts::Refuse) {
            if (refusal)
                *refusal = kJournalHeldElsewhere;
            return false;
        }
        // The journal moves under the other program's hands: its positions
        // are shown in doubt and taken once this one holds it, at Connect.
        m_heldAtStart = true;
        const JournalRead& saved = m_journal.Saved();
        // Only an Ok record gives counters; otherwise the table's counters stay as they were.
        if (saved.status == JournalStatus::Ok)
            SavedPositions(saved.state, m_table.m_nPos);
        Doubt held;
        held.actuators = kAllActuators;
        held.why = kJournalHeldElsewhere;
        m_doubts.push_back(held);
        m_op.ShowMessage(kJournalHeldElsewhere);
        // TakeSaved is not run here; Connect runs it once the journal is retaken.
        return true;
    }
    case PositionJournal::Ownership::HeldByOther:
    case PositionJournal::Ownership::Failed: {
        const std::string why = kCannotRecord + m_journal.OpenFailure();
        // The operator may choose to move as without a journal; a script
        // never moves unrecorded.
        if (how == Doubts::Refuse ||
            !m_op.AskYesNo(why + "\nMove the actuators without recording their positions?"))
            m_refusal = why;
        // The start goes on either way. With m_refusal set, the saved positions are still shown,
        // but WhyNotRecordable makes MayMove refuse every move.
        break;
    }
    }
    TakeSaved(how, true, firstRun);
    return true;
}

void Rig::TakeSaved(Doubts how, bool askCertain, bool firstRun) {
    const JournalRead& saved = m_journal.Saved();
    m_doubts.clear();
    // Counters start at the homes, so a journal with nothing usable leaves the actuators at their
    // homes, in doubt.
    for (int k = 0; k < kActuators; ++k)
        m_table.m_nPos[k] = m_table.m_nHome[k];
    Doubt all;
    all.actuators = kAllActuators;
    unsigned outside = 0;
    switch (saved.status) {
    case JournalStatus::Ok:
        SavedPositions(saved.state, m_table.m_nPos);
        m_doubts = SavedDoubts(saved.state, m_table, &outside);
        break;
    case JournalStatus::Empty:
    case JournalStatus::Missing:
        // Only a first run with an empty journal this program owns adopts the homes as certain. A
        // missing journal, or an empty one in a folder that existed before, may hide earlier
        // moves.
        if (firstRun && saved.status == JournalStatus::Empty && m_journal.IsOwner()) {
            // The homes, recorded at once: the next start finds the proof.
            m_journal.Adopt(m_table.m_nPos);
            return;
        }
        // The journal's own reason names the path and what stands there.
        all.why = saved.status == JournalStatus::Missing && !saved.reason.empty()
                      ? UnreadableLine(saved.reason)
                      : kNoJournal;
        m_doubts.push_back(all);
        break;
    case JournalStatus::Damaged:
        // Nothing is known of where the actuators stand: the homes, in doubt.
        all.why = UnreadableLine(saved.reason);
        m_doubts.push_back(all);
        break;
    }
    // Doubts kept by an earlier run are merged in.
    for (Doubt d : ReadDoubtFile(m_folder)) {
        // Nothing recorded since the range was kept: it stands against the
        // counter of then, which the start may have moved to a chunk's end.
        if (d.ranged && saved.status == JournalStatus::Ok && saved.state.seq == d.seq) {
            int k = 0;
            while (k < kActuators - 1 && !(d.actuators & (1u << k)))
                ++k;
            // Worked: a range of -50..0 kept against anchor 200, with the counter now at 300 after
            // taking a chunk's end, shifts by -100 to -150..-100. That is the same 150 ... 200 as
            // before.
            const int shift = d.anchor - m_table.m_nPos[k];
            d.lo += shift;
            d.hi += shift;
        }
        // Only ranged doubts are compared, so a reason read from the file is appended even when an
        // equal one is already there.
        const auto same = [&d](const Doubt& o) {
            return o.ranged && d.ranged && o.actuators == d.actuators && o.lo == d.lo &&
                   o.hi == d.hi;
        };
        if (std::none_of(m_doubts.begin(), m_doubts.end(), same))
            m_doubts.push_back(d);
    }
    // The counters are given to the journal with Assume before any question. Adopt, which records
    // them and can fail, comes only once they are settled.
    m_journal.Assume(m_table.m_nPos);
    if (!m_doubts.empty()) {
        // The stood line leads the list, and only for an Ok record, whose counters it states.
        if (saved.status == JournalStatus::Ok) {
            Doubt stood;
            stood.why = StoodLine(m_table.m_nPos);
            m_doubts.insert(m_doubts.begin(), stood);
        }
        // Kept once a move begins, which makes the journal forget what
        // they are derived from.
        if (how == Doubts::Ask)
            AskAboutDoubts();
        return;
    }
    bool home = true;
    for (int i = 0; i < kActuators; ++i)
        home = home && m_table.m_nPos[i] == m_table.m_nHome[i];
    // A script, a retake at Connect (askCertain false), or counters already at the homes keep the
    // counters without a question and without Adopt.
    if (how == Doubts::Refuse || !askCertain || home)
        return;
    // Certain positions off the homes: the operator takes them or the homes.
    if (!m_op.AskYesNo(TakeQuestion({StoodLine(m_table.m_nPos)})))
        for (int k = 0; k < kActuators; ++k)
            m_table.m_nPos[k] = m_table.m_nHome[k];
    // Adopt runs after either answer, so the journal records what the operator chose.
    m_journal.Adopt(m_table.m_nPos);
}

bool Rig::Connect(int portIndex) {
    // An open link returns at once, with no retake and no question.
    if (m_link.IsConnected())
        return true;
    if (m_heldAtStart) {
        if (m_journal.Retake() != PositionJournal::Ownership::Owner) {
            m_op.ShowMessage(kJournalHeldAtConnect);
            return false;
        }
        m_heldAtStart = false;
        // Read again now that no one else writes it.
        TakeSaved(m_how, false, false);
    } else if (m_how == Doubts::Ask && !m_doubts.empty()) {
        AskAboutDoubts();
    }
    return m_link.OpenController(portIndex);
}

std::vector<std::string> Rig::PositionDoubts() const {
    return DoubtLines(m_doubts, m_table.m_nPos);
}

ActuatorCertainty Rig::Certainty(int k) const {
    return CertaintyOf(m_doubts, k, m_table.m_nPos);
}

std::string Rig::WhyNotRecordable() const {
    // A held journal comes first, then a standing refusal, then a counter outside the table's
    // limits.
    if (m_heldAtStart)
        return kJournalHeldElsewhere;
    if (!m_refusal.empty())
        return m_refusal;
    // The journal holds only records that can be under the table.
    for (int k = 0; k < kActuators; ++k)
        if (m_table.m_nPos[k] < m_table.m_nMinStep[k] || m_table.m_nPos[k] > m_table.m_nMaxStep[k])
            return OutsideLine(k, m_table.m_nPos[k], m_table);
    return {};
}

bool Rig::AcceptPositions() {
    // With no doubts there is nothing to accept and nothing is written.
    if (m_doubts.empty())
        return true;
    const std::string why = WhyNotRecordable();
    if (!why.empty()) {
        m_op.ShowMessage(why);
        return false;
    }
    // A program that does not own the journal, having chosen to move unrecorded, clears its doubts
    // without writing them.
    if (m_journal.IsOwner() && !m_journal.Adopt(m_table.m_nPos))
        return false;
    m_doubts.clear();
    KeepDoubts();
    std::string reason;
    // The acceptance is logged as a request of its own, an empty Begin and End pair; the end's
    // reason is not looked at.
    m_journal.MoveLog().Begin("Accept");
    m_journal.MoveLog().End(RequestEnd::Done, m_table.m_nPos, &reason);
    return true;
}

bool Rig::Define(int k, int steps, std::string* why) {
    if (!IsActuatorIndex(k))
        return false;
    if (steps < m_table.m_nMinStep[k] || steps > m_table.m_nMaxStep[k]) {
        *why = "actuator #" + std::to_string(k + 1) + " has its limits " +
               std::to_string(m_table.m_nMinStep[k]) + " ... " +
               std::to_string(m_table.m_nMaxStep[k]) + "; " + std::to_string(steps) +
               " is outside them";
        return false;
    }
    const int before = m_table.m_nPos[k];
    // The counter changes before the check so that WhyNotRecordable judges the new value. On any
    // failure, both the counter and the journal's assumed counters are put back.
    m_table.m_nPos[k] = steps;
    *why = WhyNotRecordable();
    if (!why->empty() || !m_journal.Adopt(m_table.m_nPos)) {
        if (why->empty())
            *why = kCannotRecord + m_journal.WriteFailure();
        m_table.m_nPos[k] = before;
        m_journal.Assume(m_table.m_nPos);
        return false;
    }
    // Actuator k leaves the doubts only once the new counter is recorded.
    ClearDoubt(m_doubts, k);
    KeepDoubts();
    std::string reason;
    const std::string name = "Define #" + std::to_string(k + 1) + " at " + std::to_string(steps);
    m_journal.MoveLog().Begin(name.c_str());
    m_journal.MoveLog().End(RequestEnd::Done, m_table.m_nPos, &reason);
    return true;
}

bool Rig::AskAboutDoubts() {
    if (m_doubts.empty())
        return true;
    // Outside Ask mode, or on No, the doubts stay, and false tells a caller such as SavePositions
    // not to go on.
    if (m_how != Doubts::Ask || !m_op.AskYesNo(TakeQuestion(PositionDoubts())))
        return false;
    return AcceptPositions();
}

void Rig::AddDoubt(const Doubt& d) {
    for (const Doubt& had : m_doubts)
        if (had.actuators == d.actuators && had.ranged == d.ranged && had.lo == d.lo &&
            had.hi == d.hi && had.why == d.why)
            return;
    m_doubts.push_back(d);
    KeepDoubts();
}

void Rig::KeepDoubts() {
    // Only the owner of the journal writes the doubt file, and only into a known folder. The
    // journal's current seq ties the kept ranges to its last record, and TakeSaved checks that seq
    // before shifting a range.
    if (!m_journal.IsOwner() || m_folder.empty())
        return;
    const FileResult r =
        WriteDoubtFile(m_folder, m_doubts, m_table.m_nPos, m_journal.Current().seq);
    // A failed write refuses later moves, unless a reason already stands.
    if (!r.ok && m_refusal.empty())
        m_refusal = kCannotRecord + r.reason;
}

namespace {

// A unit amount as the status shows it: enough digits to read back the same.
std::string Units(double v) {
    char text[40];
    // "%.15g" gives up to 15 significant digits, so 0.1 prints as 0.1 and not with a binary tail.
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
    const SampleLimits& sample = m_motion.Sample();
    const long long lo = LowerLimit(m_table, sample, axis);
    const long long hi = UpperLimit(m_table, sample, axis);
    const bool narrowed =
        wanted > hi ? hi < m_table.m_nMaxStep[axis] : lo > m_table.m_nMinStep[axis];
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
                             (narrowed ? " sample" : "") + " limit " +
                             Units(m_table.UnitsFromSteps(limit, axis)) + unit + " (" +
                             std::to_string(limit) + " steps)";
    // Under Clamp the cut target stands and the request goes on. Otherwise the result is refused,
    // and any further actuators are still checked, so each one beyond a limit gets its own line.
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
    if (!IsActuatorIndex(g.actuator))
        return r;
    LimitTarget(g.actuator, m_motion.GoTarget(g), limits, r);
    if (r.end == MoveEnd::Refused)
        r.why.push_back("Nothing was sent.");
    r.reached = r.targets[g.actuator] == r.positions[g.actuator];
    return r;
}

MoveResult Rig::Aim(const int targets[kActuators], int count, Limits limits) const {
    MoveResult r = Standing();
    // Only the first `count` targets are aimed; the others keep their counters as targets.
    for (int i = 0; i < kActuators && i < count; ++i)
        LimitTarget(i, targets[i], limits, r);
    if (r.end == MoveEnd::Refused)
        r.why.push_back("Nothing was sent.");
    for (int i = 0; i < kActuators; ++i)
        r.reached = r.reached && r.targets[i] == r.positions[i];
    return r;
}

bool Rig::MayMove(MoveResult& r) {
    // Old write failures and relayed messages are dropped first, so this request's result carries
    // only its own.
    m_journal.ForgetWriteFailure();
    m_relay.Take();
    // The records of this move replace what the doubts stand on.
    if (!m_doubts.empty())
        KeepDoubts();
    const std::string why = WhyNotRecordable();
    if (why.empty())
        return true;
    // The operator sees the reason; the result takes it as its message too.
    m_relay.ShowMessage(why + "\nNothing was sent.");
    r.end = MoveEnd::Refused;
    r.refusal = Refusal::CannotRecord;
    r.why = {why, "Nothing was sent."};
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
        // Each message is split at newlines into the why lines, and empty lines are dropped:
        // "a\n\nb" gives "a" and "b".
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
    // reached is measured again against the counters as they stand after the move.
    for (int i = 0; i < kActuators; ++i) {
        r.positions[i] = m_table.m_nPos[i];
        r.reached = r.reached && r.positions[i] == r.targets[i];
    }
    AfterRequest();
    return r;
}

namespace {

Doubt StaleDoubt() {
    Doubt stale;
    stale.actuators = kAllActuators;
    stale.why = kUnrecorded;
    return stale;
}

} // namespace

void Rig::MarkUnrecorded() {
    // Only a program that does not own the journal marks the file, and only until one mark
    // succeeds after Start.
    if (m_journal.IsOwner() || m_unrecordedMarked)
        return;
    // Best effort: the operator chose to move unrecorded, and a folder that
    // takes no file leaves this program's own doubt alone to say it.
    m_unrecordedMarked = AddToDoubtFile(m_folder, StaleDoubt()).ok;
}

void Rig::AfterRequest() {
    if (!m_journal.IsOwner()) {
        // Moved unrecorded: what the journal says is no longer so.
        AddDoubt(StaleDoubt());
        return;
    }
    const JournalState& now = m_journal.Current();
    // While the link is open, or with no chunk in flight, the counters stand. A link lost
    // mid-chunk leaves that chunk as a ranged doubt.
    if (m_link.IsConnected() || now.axis < 0)
        return;
    AddDoubt(ChunkDoubt(now.axis, now.from, now.to, m_table.m_nPos[now.axis]));
}

MoveResult Rig::Go(const GoRequest& g, Limits limits) {
    MoveResult r = Aim(g, limits);
    // The checks run in order, so a target beyond a limit is refused before recordability or the
    // link is looked at.
    if (r.end == MoveEnd::Refused || !MayMove(r) || !Connected(r))
        return r;
    MarkUnrecorded();
    return Finish(m_motion.Go(g), r);
}

MoveResult Rig::HomeReturn(int speed, const char* request) {
    MoveResult r = Standing();
    // Home targets are taken as they are, without Aim's clamping.
    for (int i = 0; i < kActuators; ++i)
        r.targets[i] = m_table.m_nHome[i];
    if (!MayMove(r) || !Connected(r))
        return r;
    MarkUnrecorded();
    return Finish(m_motion.HomeReturn(speed, request), r);
}

MoveResult Rig::PositionSet(const int targets[kActuators], int speed, Limits limits) {
    MoveResult r = Aim(targets, kActuators, limits);
    if (r.end == MoveEnd::Refused || !MayMove(r) || !Connected(r))
        return r;
    MarkUnrecorded();
    return Finish(m_motion.PositionSet(targets, speed), r);
}

void Rig::JogBounds(int axis, int* lo, int* hi) const {
    *lo = LowerLimit(m_table, m_motion.Sample(), axis);
    *hi = UpperLimit(m_table, m_motion.Sample(), axis);
}

std::string Rig::JogLimitLine(int axis, int bound, bool upper) const {
    const std::string unit =
        m_table.m_szUnit[axis][0] ? std::string(" ") + m_table.m_szUnit[axis] : "";
    const std::string kind = m_motion.Sample().set[axis] ? " sample limit " : " limit ";
    return "Actuator #" + std::to_string(axis + 1) + " stands at its " +
           (upper ? "upper" : "lower") + kind + Units(m_table.UnitsFromSteps(bound, axis)) + unit +
           " (" + std::to_string(bound) + " steps); the jog stopped there.";
}

MoveResult Rig::Jog(int axis, int direction, int speed) {
    MoveResult r = Standing();
    // A zero direction or a bad index returns the standing result, with nothing sent.
    if (!IsActuatorIndex(axis) || direction == 0 || !MayMove(r) || !Connected(r))
        return r;
    int lo = 0;
    int hi = 0;
    JogBounds(axis, &lo, &hi);
    const JogEnd end = m_motion.Jog(axis, direction, speed, m_jogHold, lo, hi);
    // Where a jog ends is where it was meant to end.
    r.targets[axis] = m_table.m_nPos[axis];
    if (end.atBound) {
        r.clamped = true;
        // The line names the bound in the jog's direction: hi for a positive direction, lo
        // otherwise.
        r.cuts.push_back(JogLimitLine(axis, direction > 0 ? hi : lo, direction > 0));
    }
    return Finish(end.how, r);
}

MoveResult Rig::PositionSetInOrder(const int targets[kActuators], int speed,
                                   const int order[kActuators], Limits limits) {
    MoveResult r = Aim(targets, kActuators, limits);
    if (r.end == MoveEnd::Refused || !MayMove(r) || !Connected(r))
        return r;
    return Finish(m_motion.PositionSetInOrder(targets, speed, order), r);
}

void Rig::LoadSampleLimits() {
    // Sample limits are emptied first, so no file leaves none in force.
    m_motion.SetSampleLimits(SampleLimits());
    if (m_folder.empty())
        return;
    const std::string path = InFolder(m_folder, kSampleLimitsFile);
    std::string bytes;
    FileFound found = FileFound::Nothing;
    long long size = 0;
    const FileResult read = ReadFileTail(path, kMaxSampleLimitsBytes, &bytes, &found, &size);
    // No file, or no folder yet, means no sample limits, and nothing is refused.
    if (found == FileFound::Nothing || found == FileFound::NoFolder)
        return;
    SampleLimits s;
    std::string why;
    if (!read.ok)
        why = read.reason;
    else if (size > kMaxSampleLimitsBytes)
        why = path + ": too large for a file of limits";
    else if (!DecodeSampleLimits(bytes, &s, &why))
        why = path + ":" + why;
    if (why.empty()) {
        m_motion.SetSampleLimits(s);
        return;
    }
    // Moves that could pass the limits it held are not sent.
    if (m_refusal.empty())
        m_refusal = kLimitsUnreadable + why + "\nMend or remove the file, or set the limits again.";
}

bool Rig::KeepSampleLimits(const SampleLimits& s, std::string* why) {
    if (m_folder.empty()) {
        *why = "the system names no state folder for the sample limits";
        return false;
    }
    FileResult r = MakeFolders(m_folder);
    if (r.ok)
        r = ReplaceFileContents(InFolder(m_folder, kSampleLimitsFile), EncodeSampleLimits(s));
    if (!r.ok) {
        *why = "the sample limits were not written: " + r.reason;
        return false;
    }
    m_motion.SetSampleLimits(s);
    // Written whole again: a damaged file no longer stands in the way.
    if (m_refusal.compare(0, kLimitsUnreadable.size(), kLimitsUnreadable) == 0)
        m_refusal.clear();
    return true;
}

bool Rig::SetSampleLimits(int k, int lo, int hi, std::string* why) {
    if (k < 0 || k >= kActuators || !SampleLimitsFit(m_table, k, lo, hi, why))
        return false;
    // The limits start from those in force, so the other actuators keep theirs.
    SampleLimits s = m_motion.Sample();
    s.set[k] = true;
    s.lo[k] = lo;
    s.hi[k] = hi;
    return KeepSampleLimits(s, why);
}

bool Rig::ClearSampleLimits(int k, std::string* why) {
    if (k < 0 || k >= kActuators)
        return false;
    SampleLimits s = m_motion.Sample();
    s.set[k] = false;
    return KeepSampleLimits(s, why);
}

MoveResult Rig::GoToNamed(const NamedPosition& entry, int speed) {
    MoveResult r = Standing();
    // MayMove is checked before the question, so a rig that cannot record refuses without asking,
    // and checked again after the answer.
    if (!MayMove(r))
        return r;
    // The named targets are always clamped, and the question shows them as clamped.
    r = Aim(entry.pos, kActuators, Limits::Clamp);
    if (!Connected(r))
        return r;
    if (!m_op.AskYesNo("Go to \"" + entry.name + "\"?\n" + SetPositionsQuestion(r.targets))) {
        r.end = MoveEnd::Refused;
        r.refusal = Refusal::Declined;
        return r;
    }
    if (!MayMove(r))
        return r;
    return Finish(m_motion.PositionSetInOrder(r.targets, speed, entry.order), r);
}

bool Rig::SavePositions(const std::string& path) {
    // Positions in doubt are written only once the operator takes them.
    if (!AskAboutDoubts()) {
        m_op.ShowMessage(kNotSaved);
        return false;
    }
    // The qualified name calls the free function, not this method.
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
    // A file that cannot be read refuses the request with nothing sent; lines tells how many
    // targets it gave.
    if (!ReadPositionFile(path, targets, &lines)) {
        m_op.ShowMessage("Can't open file");
        r.end = MoveEnd::Refused;
        r.refusal = Refusal::BadFile;
        r.why = {"Can't open file"};
        return r;
    }
    // MayMove has already passed above, so DriveTo does not ask it again.
    return DriveTo(targets, lines, speed, Limits::Clamp, false);
}

MoveResult Rig::SetPositionsFrom(const int read[kActuators], int lines, int speed, Limits limits) {
    return DriveTo(read, lines, speed, limits, true);
}

MoveResult Rig::DriveTo(const int read[kActuators], int lines, int speed, Limits limits,
                        bool askMayMove) {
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
    // Set positions checks recordability only after the operator's Yes.
    if (askMayMove && !MayMove(r))
        return r;
    MarkUnrecorded();
    return Finish(m_motion.PositionSet(r.targets, speed, lines), r);
}

RigSnapshot Rig::Snapshot() const {
    RigSnapshot shot;
    // The whole table is copied, so the snapshot stays as it was when later requests change the
    // rig.
    shot.table = m_table;
    shot.doubts = PositionDoubts();
    for (int k = 0; k < kActuators; ++k)
        shot.certainty[k] = Certainty(k);
    shot.current = m_journal.Current();
    shot.connected = IsConnected();
    return shot;
}

} // namespace steprig
