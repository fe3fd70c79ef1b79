// The requests on the rig's own files (named positions, sample limits) and
// the estimate: CommandRunner's members that send nothing.
#include "rig/PositionList.h"
#include "script/CommandRunner.h"
#include "script/ListText.h"

#include <climits>

namespace steprig {

namespace {

// Each line of `text` with `prefix` in front, as a sequence names its lines.
std::string Prefixed(const std::string& prefix, const std::string& text) {
    std::string out;
    std::size_t b = 0;
    // A final line break ends the loop without adding an empty line: "a\nb\n" gives prefix "a" and
    // prefix "b", each with one newline, and text without a final line break still gets one; empty
    // text gives empty output.
    while (b < text.size()) {
        const std::size_t e = text.find('\n', b);
        out += prefix + text.substr(b, e - b) + "\n";
        b = e == std::string::npos ? text.size() : e + 1;
    }
    return out;
}

// A target beyond the limits the request keeps; empty when it lies within.
std::string Beyond(const CActuatorTable& t, const SampleLimits& s, int axis, long long wanted) {
    const int lo = LowerLimit(t, s, axis);
    const int hi = UpperLimit(t, s, axis);
    // Both ends are inclusive, so a target equal to the lower or upper limit counts as within.
    if (wanted >= lo && wanted <= hi)
        return "";
    // Actuators are numbered from one in the message, so axis 0 reads "Actuator #1".
    return "Actuator #" + std::to_string(axis + 1) + ": the target " + std::to_string(wanted) +
           " steps lies beyond its limits " + std::to_string(lo) + " ... " + std::to_string(hi) +
           " steps.";
}

} // namespace

int CommandRunner::ShowPositions(std::string* err) {
    std::vector<NamedPosition> list;
    std::string why;
    if (!PositionList(m_rig.Folder()).Load(&list, &why))
        return Refuse(kExitBadRequest, why, err);
    // In JSON mode the list is written together with the table; in plain mode only the list's
    // lines are written.
    m_out = m_settings.json ? PositionListJson(list, m_rig.m_table) : PositionListLines(list);
    // An empty list prints nothing; the object still says so.
    if (m_out.empty())
        *err += "no named positions yet: \"mark NAME\" adds one\n";
    return kExitDone;
}

int CommandRunner::Mark(const Command& cmd, std::string* err) {
    NamedPosition entry;
    entry.name = cmd.name;
    // The entry records where the table says the actuators stand now; no position is taken from
    // the command line.
    std::copy(m_rig.m_table.m_nPos, m_rig.m_table.m_nPos + kActuators, entry.pos);
    // An order is kept only when one was given and ParsePositionOrder accepts it; an order it
    // rejects leaves the entry unordered, and the mark is not refused.
    entry.ordered = !cmd.order.empty() && ParsePositionOrder(cmd.order, entry.order);
    std::string why;
    if (!PositionList(m_rig.Folder()).Add(entry, &why))
        return Refuse(kExitBadRequest, why, err);
    return kExitDone;
}

int CommandRunner::Unmark(const Command& cmd, std::string* err) {
    std::string why;
    if (!PositionList(m_rig.Folder()).Remove(cmd.name, &why))
        return Refuse(kExitBadRequest, why, err);
    return kExitDone;
}

bool CommandRunner::Named(const Command& cmd, NamedPosition* entry, std::string* err) {
    std::string why;
    if (PositionList(m_rig.Folder()).Find(cmd.name, entry, &why))
        return true;
    // The added sentence tells the user the lookup failed before anything was sent; callers act on
    // the false result and choose their own exit code.
    Refuse(kExitBadRequest, why + "\nNothing was sent.", err);
    return false;
}

int CommandRunner::Limits(const Command& cmd, std::string* err) {
    const CActuatorTable& table = m_rig.m_table;
    // Without limits given, the request only reports the current limits, as JSON or as lines.
    if (!cmd.limitsGiven) {
        m_out =
            m_settings.json ? LimitJson(table, m_rig.Sample()) : LimitLines(table, m_rig.Sample());
        return kExitDone;
    }
    const int k = cmd.actuator;
    std::string why;
    // Clearing skips the range check below, and a failure to clear is reported as not recorded
    // rather than as a bad request.
    if (cmd.clear) {
        if (!m_rig.ClearSampleLimits(k, &why))
            return Refuse(kExitNotRecorded, why, err);
        return kExitDone;
    }
    // With units, both ends are converted to steps for actuator k by the table; otherwise the step
    // counts are used as given.
    const int lo = cmd.units ? table.StepsFromUnits(cmd.amountUnits, k) : cmd.steps;
    const int hi = cmd.units ? table.StepsFromUnits(cmd.highUnits, k) : cmd.high;
    // The pair is checked before anything is stored, so a pair that does not fit leaves the saved
    // limits as they were, and a failure to store is told apart by kExitNotRecorded.
    if (!SampleLimitsFit(table, k, lo, hi, &why))
        return Refuse(kExitBadRequest, why, err);
    if (!m_rig.SetSampleLimits(k, lo, hi, &why))
        return Refuse(kExitNotRecorded, why, err);
    return kExitDone;
}

int CommandRunner::Estimate(const Command& cmd, std::string* err) {
    // A run is accepted whatever Moves says about it, because its lines are estimated one by one
    // below.
    if (!Moves(cmd) && cmd.verb != Verb::Run)
        return Refuse(kExitBadRequest, "--estimate goes with a request that moves", err);
    MoveEstimate e(m_rig.m_table, m_rig.Sample());
    double waits = 0;
    // A nonzero code from the walk is returned as it is, with its reason already appended to err.
    if (const int code = EstimateStep(cmd, e, &waits, err))
        return code;
    // The total is the modelled motion time plus the summed waits: 12.5 s of motion and two waits
    // of 1 s give 14.5 s.
    const double seconds = e.Seconds() + waits;
    m_out = m_settings.json ? EstimateJson(seconds) : EstimateLine(seconds);
    return kExitDone;
}

int CommandRunner::EstimateStep(const Command& cmd, MoveEstimate& e, double* waits,
                                std::string* err) {
    const int speed = m_settings.speed;
    const CActuatorTable& t = e.Table();
    const SampleLimits& s = m_rig.Sample();
    // targets starts as the table's positions and lines as all actuators; Set overwrites every
    // target, while Read overwrites them and sets lines from the file.
    int targets[kActuators];
    std::copy(t.m_nPos, t.m_nPos + kActuators, targets);
    int lines = kActuators;
    std::string beyond;
    switch (cmd.verb) {
    case Verb::Run:
        for (const SequenceLine& line : cmd.lines) {
            std::string why;
            // Every line adds to the same estimate, so motion accumulates in the order of the
            // lines; the first line that fails stops the walk, and its reason is prefixed with
            // file:line.
            if (const int code = EstimateStep(line.command, e, waits, &why)) {
                *err += Prefixed(cmd.file + ":" + std::to_string(line.number) + ": ", why);
                return code;
            }
        }
        return kExitDone;
    case Verb::Wait:
        *waits += cmd.seconds;
        return kExitDone;
    case Verb::Home:
        // Homing gets no limit check and is added to the motion at the current speed.
        e.Motion().HomeReturn(speed);
        return kExitDone;
    case Verb::Move: {
        const GoRequest g{cmd.actuator, cmd.units ? 0 : 1,  cmd.amountUnits,
                          cmd.steps,    cmd.target ? 0 : 1, speed};
        // The motion model computes the final target before anything is applied, so the limit
        // check sees the resulting step count; with clamp the check is skipped.
        if (!cmd.clamp)
            beyond = Beyond(t, s, g.actuator, e.Motion().GoTarget(g));
        if (beyond.empty())
            e.Motion().Go(g);
        break;
    }
    case Verb::Goto: {
        NamedPosition named;
        if (!Named(cmd, &named, err))
            return kExitBadRequest;
        // The loop stops at the first actuator out of range, so only that one is reported.
        for (int k = 0; k < kActuators && beyond.empty(); ++k)
            beyond = Beyond(t, s, k, named.pos[k]);
        if (beyond.empty())
            e.Motion().PositionSetInOrder(named.pos, speed, named.order);
        break;
    }
    case Verb::Set:
    case Verb::Read: {
        if (cmd.verb == Verb::Set) {
            std::copy(cmd.targets, cmd.targets + kActuators, targets);
        } else {
            std::string why;
            if (!Files().Read(cmd.file, targets, &lines, &why))
                return Refuse(kExitBadRequest, FileLineText(cmd.file, why), err);
        }
        // Only the first `lines` targets are checked, and none are checked with clamp.
        for (int k = 0; k < lines && !cmd.clamp && beyond.empty(); ++k)
            beyond = Beyond(t, s, k, targets[k]);
        if (beyond.empty())
            e.Motion().PositionSet(targets, speed, lines);
        break;
    }
    // Verbs that do not move add nothing to the estimate.
    default:
        return kExitDone;
    }
    // A target beyond the limits refuses the whole step before any of it joins the estimate;
    // inside a run this also stops the remaining lines.
    if (!beyond.empty())
        return Refuse(kExitBadRequest, beyond + "\nNothing was sent.", err);
    return kExitDone;
}

} // namespace steprig
