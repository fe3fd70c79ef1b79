/*
 * Builds, merges and words the doubts about where the actuators stand. SavedPositions turns a
 * journal record into counters, and SavedDoubts turns it into doubts: a chunk in flight becomes a
 * range relative to the counter, a changed table row becomes a shared reason, and a counter
 * outside the limits becomes a reason of its own. CertaintyOf folds the doubts that name one
 * actuator into a range or an open verdict. DoubtLines words them for the operator, and ClearDoubt
 * takes an actuator out once it is defined.
 */
#include "rig/PositionDoubts.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace steprig {

namespace {

// The part of the stamp that belongs to actuator k.
bool SameRow(const TableStamp& a, const TableStamp& b, int k) {
    return a.minBits[k] == b.minBits[k] && a.maxBits[k] == b.maxBits[k] &&
           a.range[k] == b.range[k] && a.home[k] == b.home[k] && a.backlash[k] == b.backlash[k];
}

} // namespace

Doubt ChunkDoubt(int axis, int from, int to, int counter) {
    Doubt d;
    // The range is kept relative to the counter. A chunk from 100 to 300 with the counter at 300
    // gives lo -200 and hi 0, so the truth lies in 100 ... 300, and the range follows the counter
    // when it changes.
    d.actuators = 1u << axis;
    d.ranged = true;
    d.lo = from - counter;
    d.hi = to - counter;
    return d;
}

std::string DoubtLine(const Doubt& d, const int pos[kActuators]) {
    if (!d.ranged)
        return d.why;
    int k = 0;
    // The lowest set bit names the actuator; with no bit set, the search ends on the last
    // actuator.
    while (k < kActuators - 1 && !(d.actuators & (1u << k)))
        ++k;
    char line[160];
    std::snprintf(line, sizeof line, "Actuator #%d was moving: it stands between %d and %d.", k + 1,
                  pos[k] + d.lo, pos[k] + d.hi);
    return line;
}

std::vector<std::string> DoubtLines(const std::vector<Doubt>& doubts, const int pos[kActuators]) {
    std::vector<std::string> lines;
    for (const Doubt& d : doubts) {
        const std::string line = DoubtLine(d, pos);
        // A line that is said twice, such as the same reason from two doubts, appears once, at its
        // first place.
        if (std::find(lines.begin(), lines.end(), line) == lines.end())
            lines.push_back(line);
    }
    return lines;
}

ActuatorCertainty CertaintyOf(const std::vector<Doubt>& doubts, int k, const int pos[kActuators]) {
    ActuatorCertainty c;
    bool open = false;
    // The sums start at the counter and are held in long long, so several offsets cannot overflow
    // before the INT bounds check below.
    long long lo = pos[k];
    long long hi = pos[k];
    for (const Doubt& d : doubts) {
        if (!(d.actuators & (1u << k)))
            continue;
        c.certain = false;
        if (!d.ranged) {
            // A doubt without a range makes the range unknown, though the ranged doubts still add
            // up.
            open = true;
            continue;
        }
        // Each chunk in doubt adds its own uncertainty to the others'.
        lo += std::min(d.lo, d.hi);
        hi += std::max(d.lo, d.hi);
    }
    // Worked: counter 500 with ranges -200..0 and 10..-5 gives lo 500-200-5 = 295 and hi 500+0+10
    // = 510. A certain actuator never gets rangeKnown.
    c.rangeKnown = !c.certain && !open && lo >= INT_MIN && hi <= INT_MAX;
    if (c.rangeKnown) {
        c.lo = static_cast<int>(lo);
        c.hi = static_cast<int>(hi);
    }
    return c;
}

bool AnyDoubt(const std::vector<Doubt>& doubts) {
    return std::any_of(doubts.begin(), doubts.end(),
                       [](const Doubt& d) { return d.actuators != 0; });
}

void ClearDoubt(std::vector<Doubt>& doubts, int k) {
    std::vector<Doubt> kept;
    // Each doubt is taken by value so its bit can be cleared before deciding whether to keep it.
    for (Doubt d : doubts) {
        const bool named = (d.actuators & (1u << k)) != 0;
        d.actuators &= ~(1u << k);
        // A doubt of k alone is gone; a note stays.
        if (!named || d.actuators)
            kept.push_back(d);
    }
    // When only notes without actuator bits remain, the whole list goes, so a lone note such as
    // the stood line is never said by itself.
    doubts = AnyDoubt(kept) ? kept : std::vector<Doubt>();
}

void SavedPositions(const JournalState& s, int out[kActuators]) {
    for (int i = 0; i < kActuators; ++i)
        out[i] = s.pos[i];
    // An axis that is not an actuator index means no chunk was in flight, and the recorded
    // counters stand as they are.
    if (IsActuatorIndex(s.axis))
        out[s.axis] = s.to;
}

std::vector<Doubt> SavedDoubts(const JournalState& s, const CActuatorTable& table,
                               unsigned* outside) {
    std::vector<Doubt> doubts;
    int pos[kActuators];
    SavedPositions(s, pos);
    if (IsActuatorIndex(s.axis))
        doubts.push_back(ChunkDoubt(s.axis, s.from, s.to, pos[s.axis]));
    const TableStamp now = StampOf(table);
    Doubt changed;
    changed.why = kTableChanged;
    // Every actuator whose limits, range, home or backlash differ from the stamp the record was
    // written under joins one shared doubt.
    for (int k = 0; k < kActuators; ++k)
        if (!SameRow(s.table, now, k))
            changed.actuators |= 1u << k;
    if (changed.actuators)
        doubts.push_back(changed);
    *outside = 0;
    for (int k = 0; k < kActuators; ++k) {
        if (pos[k] >= table.m_nMinStep[k] && pos[k] <= table.m_nMaxStep[k])
            continue;
        *outside |= 1u << k;
        Doubt d;
        d.actuators = 1u << k;
        d.why = OutsideLine(k, pos[k], table);
        doubts.push_back(d);
    }
    return doubts;
}

std::string StoodLine(const int pos[kActuators]) {
    char line[160];
    std::snprintf(line, sizeof line, "When Steprig last ended, the actuators stood at %d,%d,%d,%d.",
                  pos[0], pos[1], pos[2], pos[3]);
    return line;
}

std::string TakeQuestion(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text + "Take these positions?";
}

std::string UnreadableLine(const std::string& reason) {
    return kUnreadable + reason + ".";
}

std::string OutsideLine(int k, int pos, const CActuatorTable& table) {
    return "Actuator #" + std::to_string(k + 1) + " stands at " + std::to_string(pos) +
           ", outside its limits " + std::to_string(table.m_nMinStep[k]) + " ... " +
           std::to_string(table.m_nMaxStep[k]) + ": define where it stands.";
}

} // namespace steprig
