/*
 * Runs one parsed Command over a Rig and turns what happens into exit code, standard-output text
 * and error lines. Execute first checks position doubts for requests that need certainty, then
 * hands the request to Step, which dispatches by verb. For a moving verb, Step checks the targets
 * with Rig::Aim, opens the port with Connect, runs the move with Request and reads it back with
 * Outcome; Refuse records any other ending. The per-request state m_word, m_clamped and m_out is
 * reset by Execute, gathered across every step of a run, and read back at the end to build the
 * answer. Record builds the status from the engine's snapshot or the rig, adding the move in
 * progress.
 */
#include "script/CommandRunner.h"

#include "motion/PositionFile.h"
#include "script/StatusText.h"

#include <algorithm>
#include <cmath>

namespace steprig {

namespace {

// Said when a move ends stopped, and when a run is interrupted between two of its lines.
constexpr char kStoppedText[] = "stopped after the chunk in flight";

// Used by Connect when the holder keeps the connection and none is open.
constexpr char kNotConnected[] = "Steprig is not connected to the controller.";

// The answer's word for an ending that is no request's result.
const char* CodeWord(int code) {
    // Codes other than the three named here all answer "refused".
    switch (code) {
    case kExitDone:
        return "done";
    case kExitStopped:
        return "stopped";
    case kExitController:
        return "gave up";
    default:
        return "refused";
    }
}

// `json` with `fields` (",KEY:VALUE...") added at its end.
std::string WithFields(std::string json, const std::string& fields) {
    // Inserts before the last '}', so a trailing newline stays last: {"a":1} with ,"clamped":true
    // gives {"a":1,"clamped":true}. Text without a brace is returned unchanged.
    const std::size_t close = json.rfind('}');
    if (close != std::string::npos)
        json.insert(close, fields);
    return json;
}

} // namespace

// The rig, operator and clock are held by reference and must outlive the runner; the settings are
// kept as a member of their own.
CommandRunner::CommandRunner(Rig& rig, ScriptOperator& op, IClock& clock,
                             const RunSettings& settings, std::function<bool()> interrupted)
    : m_rig(rig), m_op(op), m_clock(clock), m_settings(settings),
      m_interrupted(std::move(interrupted)) {}

// Clears the word, the clamp mark and the own output so nothing from the previous request reaches
// this answer.
CommandResult CommandRunner::Execute(const Command& cmd) {
    CommandResult r;
    m_word.clear();
    m_clamped = false;
    m_out.clear();
    // An estimate sends nothing, so it skips the check. With doubts and no acceptPositions, the
    // doubts themselves are the error. With acceptPositions, the rig is asked to accept, and the
    // operator's messages explain a failure.
    if (!m_settings.estimate && NeedsCertainty(cmd) && !m_rig.PositionDoubts().empty()) {
        if (!m_settings.acceptPositions) {
            r.exitCode = kExitInDoubt;
            for (const std::string& d : m_rig.PositionDoubts())
                r.err += d + "\n";
        } else if (!m_rig.AcceptPositions()) {
            r.exitCode = kExitInDoubt;
            for (const std::string& m : m_op.TakeMessages())
                r.err += m + "\n";
        }
        if (r.exitCode == kExitInDoubt)
            m_word = CodeWord(kExitInDoubt);
    }
    // Step runs only when the doubt check did not already end the request.
    if (r.exitCode != kExitInDoubt)
        r.exitCode = Step(cmd, &r.err);
    // The positions shown come from the engine's snapshot while it runs a request; a running
    // move's progress then replaces the counters, which already hold the move's end.
    const CActuatorTable& table = m_shown ? m_shown->table : m_rig.m_table;
    const CActuatorTable shown = m_progress ? m_progress->Shown(table) : table;
    // After the step: a give-up may have left a chunk in doubt.
    const StatusRecord rec = Record();
    const bool status = cmd.verb == Verb::Status;
    // Own output such as a list or an estimate replaces the status only on success; a failed list
    // in JSON mode still answers with the status object.
    if (!m_out.empty() && r.exitCode == kExitDone) {
        r.out = m_out;
    } else if (m_settings.json) {
        // Every ending has its object, a refusal's too: where the actuators
        // stand and how the request ended.
        if (m_word.empty())
            m_word = CodeWord(r.exitCode);
        // Status answers with no result word but with the journal's path; every other verb gives
        // its word and no path.
        r.out = StatusJson(shown, rec, status ? "" : m_word, status ? m_rig.JournalPath() : "");
        if (m_clamped)
            r.out = WithFields(r.out, ",\"clamped\":true");
    } else if (status && r.exitCode == kExitDone) {
        r.out = StatusLines(shown);
    }
    if (status && !m_settings.json)
        r.err += StatusNotes(rec);
    // A status that cannot vouch for the actuators standing still says so.
    if (status && !StandingCertain(rec))
        r.exitCode = kExitInDoubt;
    return r;
}

// Each actuator's certainty and the doubts are taken first; a move in progress then overrides the
// moving actuator. The moving axis is the journal's, or, when the journal names none, the first
// actuator whose start differs from its counter. For example, From(2)=100 with m_nPos[2]=500 gives
// axis 2, from 100, to 500. With no such actuator, the plain record is returned.
StatusRecord CommandRunner::Record() const {
    // While the engine runs a request, everything comes from its copy.
    const CActuatorTable& table = m_shown ? m_shown->table : m_rig.m_table;
    StatusRecord rec;
    for (int k = 0; k < kActuators; ++k)
        rec.actuator[k] = m_shown ? m_shown->certainty[k] : m_rig.Certainty(k);
    rec.doubts = m_shown ? m_shown->doubts : m_rig.PositionDoubts();
    if (!m_progress || !m_progress->Moving())
        return rec;
    // The counter stands at the move's end while it runs; the chunk in
    // flight is the journal's.
    const JournalState& now = m_shown ? m_shown->current : m_rig.m_journal.Current();
    rec.axis = now.axis;
    for (int k = 0; k < kActuators && rec.axis < 0; ++k)
        if (m_progress->From(k) != table.m_nPos[k])
            rec.axis = k;
    if (rec.axis < 0)
        return rec;
    rec.from = m_progress->From(rec.axis);
    rec.to = table.m_nPos[rec.axis];
    rec.chunk = now.axis == rec.axis;
    rec.chunkFrom = now.from;
    rec.chunkTo = now.to;
    ActuatorCertainty& moving = rec.actuator[rec.axis];
    moving.certain = false;
    // The range is known only when the chunk in flight is on the moving axis; lo and hi order the
    // chunk's ends so that from 800 to 300 gives lo 300, hi 800.
    moving.rangeKnown = rec.chunk;
    moving.lo = std::min(now.from, now.to);
    moving.hi = std::max(now.from, now.to);
    return rec;
}

// Adds one error line and sets the answer's word from the code, then returns the code so callers
// can return Refuse(...) directly.
int CommandRunner::Refuse(int code, const std::string& text, std::string* err) {
    *err += text + "\n";
    m_word = CodeWord(code);
    return code;
}

// A reason starting with a digit is a line number: "pos.txt" with "3: bad value" gives "pos.txt:3:
// bad value", while "Can't open file" gives "pos.txt: Can't open file".
std::string FileLineText(const std::string& file, const std::string& why) {
    const bool numbered = !why.empty() && why[0] >= '0' && why[0] <= '9';
    return file + (numbered ? ":" : ": ") + why;
}

// Any status other than Ok is turned into its message by SaveFailureText.
bool LocalPositionFiles::Save(const std::string& file, const int pos[kActuators],
                              std::string* why) {
    const SaveStatus saved = WritePositionFile(file, pos);
    if (saved == SaveStatus::Ok)
        return true;
    *why = SaveFailureText(saved);
    return false;
}

bool LocalPositionFiles::Read(const std::string& file, int targets[kActuators], int* lines,
                              std::string* why) {
    return ReadStrictPositionFile(file, targets, lines, why);
}

// A server's settings route save and read to the client's files; otherwise the runner's own
// LocalPositionFiles is used.
IPositionFiles& CommandRunner::Files() {
    return m_settings.files ? *m_settings.files : m_local;
}

// Returns kExitDone, which Step takes as zero and so as success. An open connection is reused;
// when settings.connects is false nothing is opened and the request is refused. A failed connect
// reports the operator's messages with the word "not connected".
int CommandRunner::Connect(std::string* err) {
    if (m_rig.IsConnected()) {
        m_connected = true;
        return kExitDone;
    }
    if (!m_settings.connects)
        return Refuse(kExitController, kNotConnected, err);
    if (m_rig.Connect(m_settings.portIndex)) {
        m_connected = true;
        return kExitDone;
    }
    for (const std::string& m : m_op.TakeMessages())
        *err += m + "\n";
    m_word = "not connected";
    return kExitController;
}

// The operator's queued messages are dropped because the result carries its own copies. The clamp
// mark stays set once any step of a run was clamped. Clamp notes ("cuts") are listed unless the
// request was refused; then the lines for the ending follow.
int CommandRunner::Outcome(const MoveResult& r, std::string* err) {
    // The operator's copies are the result's own.
    m_op.TakeMessages();
    m_word = EndWord(r.end);
    m_clamped = m_clamped || r.clamped;
    const int code = ExitCodeOf(r);
    if (r.end != MoveEnd::Refused)
        for (const std::string& cut : r.cuts)
            *err += cut + "\n";
    switch (r.end) {
    case MoveEnd::Done:
        break;
    case MoveEnd::NotRecorded:
    case MoveEnd::Refused:
        // The reason and what it meant, each on its own line.
        for (const std::string& line : r.why)
            *err += line + "\n";
        break;
    case MoveEnd::GaveUp:
        for (const std::string& m : r.messages)
            *err += OneLine(m) + "\n";
        break;
    case MoveEnd::Stopped:
        *err += std::string(kStoppedText) + "\n";
        break;
    }
    return code;
}

// Polls for interruption before each slice and sleeps at most kClockSliceMs, rounded up so that a
// remaining 0.4 ms sleeps 1 ms instead of 0. A wait of zero seconds checks once for interruption
// and returns done.
int CommandRunner::Wait(double seconds, std::string* err) {
    const double end = m_clock.NowMs() + seconds * 1000.0;
    for (;;) {
        if (m_interrupted())
            return Refuse(kExitStopped, "stopped during the wait", err);
        const double left = end - m_clock.NowMs();
        if (left <= 0)
            return kExitDone;
        m_clock.SleepMs(static_cast<int>(std::ceil(std::min(left, double(kClockSliceMs)))));
    }
}

// The move passes the same fields Step already checked with Aim. Goto drives in the order Step
// stored in m_order. Verbs with no motion get a default result, but Step never reaches here for
// them.
MoveResult CommandRunner::Request(const Command& cmd, const int targets[kActuators], int lines) {
    const int speed = m_settings.speed;
    const Rig::Limits limits = cmd.clamp ? Rig::Limits::Clamp : Rig::Limits::Refuse;
    switch (cmd.verb) {
    case Verb::Move:
        return m_rig.Go({cmd.actuator, cmd.units ? 0 : 1, cmd.amountUnits, cmd.steps,
                         cmd.target ? 0 : 1, speed},
                        limits);
    case Verb::Home:
        return m_rig.HomeReturn(speed);
    case Verb::Set:
        return m_rig.PositionSet(cmd.targets, speed, limits);
    case Verb::Read:
        return m_rig.SetPositionsFrom(targets, lines, speed, limits);
    case Verb::Goto:
        return m_rig.PositionSetInOrder(targets, speed, m_order, limits);
    default:
        return {};
    }
}

// An estimate is handled before any verb, so it never reads files, opens the port or moves. Verbs
// that touch only files or the rig's record return from the switch. Moving verbs fall through to
// the shared sequence: refuse beyond limits, refuse when the rig cannot record, connect, check for
// interruption, then run.
int CommandRunner::Step(const Command& cmd, std::string* err) {
    int targets[kActuators] = {};
    int lines = 0;
    const Rig::Limits limits = cmd.clamp ? Rig::Limits::Clamp : Rig::Limits::Refuse;
    MoveResult aim;
    if (m_settings.estimate)
        return Estimate(cmd, err);
    NamedPosition named;
    switch (cmd.verb) {
    case Verb::Status:
        return kExitDone;
    case Verb::Positions:
        return ShowPositions(err);
    case Verb::Mark:
        return Mark(cmd, err);
    case Verb::Unmark:
        return Unmark(cmd, err);
    case Verb::Limits:
        return Limits(cmd, err);
    case Verb::Goto:
        if (!Named(cmd, &named, err))
            return kExitBadRequest;
        // The named entry's targets and its drive order are both kept; Request reads the order
        // from m_order.
        std::copy(named.pos, named.pos + kActuators, targets);
        std::copy(named.order, named.order + kActuators, m_order);
        aim = m_rig.Aim(targets, kActuators, limits);
        break;
    case Verb::Wait:
        return Wait(cmd.seconds, err);
    case Verb::Save: {
        std::string why;
        // Saves the rig's counters as they stand, without connecting.
        if (Files().Save(cmd.file, m_rig.m_table.m_nPos, &why))
            return kExitDone;
        return Refuse(kExitBadRequest, cmd.file + ": " + why, err);
    }
    case Verb::Run:
        return Sequence(cmd, err);
    case Verb::Define:
        return Define(cmd, err);
    case Verb::Accept:
        if (m_rig.AcceptPositions())
            return kExitDone;
        for (const std::string& m : m_op.TakeMessages())
            *err += m + "\n";
        m_word = CodeWord(kExitInDoubt);
        return kExitInDoubt;
    // Targets start at the current counters, so a file of two lines moves only actuators 1 and 2;
    // Aim is told how many lines were read.
    case Verb::Read: {
        // Read before the port opens, so that a wrong name sends nothing; a
        // line the file lacks leaves its actuator where it stands.
        for (int k = 0; k < kActuators; ++k)
            targets[k] = m_rig.m_table.m_nPos[k];
        std::string why;
        if (!Files().Read(cmd.file, targets, &lines, &why))
            return Refuse(kExitBadRequest, FileLineText(cmd.file, why), err);
        aim = m_rig.Aim(targets, lines, limits);
        break;
    }
    case Verb::Move:
        aim = m_rig.Aim({cmd.actuator, cmd.units ? 0 : 1, cmd.amountUnits, cmd.steps,
                         cmd.target ? 0 : 1, m_settings.speed},
                        limits);
        break;
    case Verb::Set:
        aim = m_rig.Aim(cmd.targets, kActuators, limits);
        break;
    case Verb::Home:
        break;
    case Verb::Stop:
    case Verb::Serve:
    case Verb::Quit:
    case Verb::Rigs:
        // Answered by the running Steprig itself, never run over a rig.
        return Refuse(kExitBadRequest, "not a request for the actuators", err);
    }
    // A target beyond a limit is refused before the port opens: nothing
    // goes out, not even the greeting.
    if (aim.end == MoveEnd::Refused)
        return Outcome(aim, err);
    // A rig that cannot record sends nothing, not even the greeting.
    if (!m_rig.MoveRefusal().empty())
        return Refuse(kExitNotRecorded, m_rig.MoveRefusal() + "\nNothing was sent.", err);
    if (const int code = Connect(err))
        return code;
    // Asked to stop while the port opened: nothing goes out.
    if (m_interrupted())
        return Refuse(kExitStopped, "stopped before the move began", err);
    return Outcome(Request(cmd, targets, lines), err);
}

// Units are turned into steps by the table before the rig is asked. A refused value outside the
// actuator's min and max steps is a bad request, for example 1200 with limits 0 ... 1000. Any
// other refusal means it could not be recorded.
int CommandRunner::Define(const Command& cmd, std::string* err) {
    const int steps =
        cmd.units ? m_rig.m_table.StepsFromUnits(cmd.amountUnits, cmd.actuator) : cmd.steps;
    std::string why;
    if (m_rig.Define(cmd.actuator, steps, &why))
        return kExitDone;
    for (const std::string& m : m_op.TakeMessages())
        *err += m + "\n";
    // A value outside the limits is the caller's; anything else the record's.
    const bool outside = steps < m_rig.m_table.m_nMinStep[cmd.actuator] ||
                         steps > m_rig.m_table.m_nMaxStep[cmd.actuator];
    return Refuse(outside ? kExitBadRequest : kExitNotRecorded, why, err);
}

int CommandRunner::Sequence(const Command& run, std::string* err) {
    for (const SequenceLine& line : run.lines) {
        if (m_interrupted())
            return Refuse(kExitStopped,
                          run.file + ":" + std::to_string(line.number) + ": " + kStoppedText, err);
        std::string why;
        const int code = Step(line.command, &why);
        if (code == kExitDone)
            continue;
        // Each line of the failure names the sequence line it came from.
        std::size_t b = 0;
        while (b < why.size()) {
            const std::size_t e = why.find('\n', b);
            *err +=
                run.file + ":" + std::to_string(line.number) + ": " + why.substr(b, e - b) + "\n";
            b = e == std::string::npos ? why.size() : e + 1;
        }
        return code;
    }
    return kExitDone;
}

} // namespace steprig
