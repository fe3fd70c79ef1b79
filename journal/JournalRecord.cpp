#include "journal/JournalRecord.h"

#include "core/Steps.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

namespace steprig {

namespace {

constexpr char kTag[] = "SRJ1";

std::uint32_t Crc32(const char* data, std::size_t n) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= static_cast<unsigned char>(data[i]);
        for (int b = 0; b < 8; ++b)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::uint64_t BitsOf(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t sp = text.find(' ', at);
        const std::size_t end = sp == std::string::npos ? text.size() : sp;
        out.push_back(text.substr(at, end - at));
        if (sp == std::string::npos)
            break;
        at = sp + 1;
    }
    return out;
}

// Whole fields only: no sign for unsigned values, nothing left over.
template <typename T> bool ParseField(const std::string& f, T* v, int base = 10) {
    if (f.empty())
        return false;
    const char* end = f.data() + f.size();
    const auto r = std::from_chars(f.data(), end, *v, base);
    return r.ec == std::errc() && r.ptr == end;
}

} // namespace

bool TableStamp::operator==(const TableStamp& o) const {
    for (int i = 0; i < kActuators; ++i)
        if (minBits[i] != o.minBits[i] || maxBits[i] != o.maxBits[i] || range[i] != o.range[i] ||
            home[i] != o.home[i] || backlash[i] != o.backlash[i])
            return false;
    return true;
}

TableStamp StampOf(const CActuatorTable& table) {
    TableStamp t;
    for (int i = 0; i < kActuators; ++i) {
        t.minBits[i] = BitsOf(table.m_dMin[i]);
        t.maxBits[i] = BitsOf(table.m_dMax[i]);
        t.range[i] = table.m_nRange[i];
        t.home[i] = table.m_nHome[i];
        t.backlash[i] = table.m_nBacklash[i];
    }
    return t;
}

// "SRJ1 seq p1 p2 p3 p4 axis from to" then per actuator "min max range home
// backlash" (the ends as hexadecimal bits), then the CRC-32 of all before it.
std::string EncodeRecord(const JournalState& s) {
    std::string body = kTag;
    char buf[64];
    std::snprintf(buf, sizeof buf, " %lld", s.seq);
    body += buf;
    for (int p : s.pos)
        body += " " + std::to_string(p);
    body +=
        " " + std::to_string(s.axis) + " " + std::to_string(s.from) + " " + std::to_string(s.to);
    for (int i = 0; i < kActuators; ++i) {
        std::snprintf(buf, sizeof buf, " %016llx %016llx",
                      static_cast<unsigned long long>(s.table.minBits[i]),
                      static_cast<unsigned long long>(s.table.maxBits[i]));
        body += buf;
        body += " " + std::to_string(s.table.range[i]) + " " + std::to_string(s.table.home[i]) +
                " " + std::to_string(s.table.backlash[i]);
    }
    std::snprintf(buf, sizeof buf, " %08x\n",
                  static_cast<unsigned>(Crc32(body.data(), body.size())));
    return body + buf;
}

bool DecodeRecord(const std::string& line, JournalState* s) {
    const std::size_t sp = line.rfind(' ');
    if (sp == std::string::npos || line.size() - sp != 9)
        return false;
    std::uint32_t crc = 0;
    if (!ParseField(line.substr(sp + 1), &crc, 16) || crc != Crc32(line.data(), sp))
        return false;
    const std::vector<std::string> f = Fields(line.substr(0, sp));
    if (f.size() != 9 + 5 * kActuators || f[0] != kTag)
        return false;
    JournalState r;
    bool ok = ParseField(f[1], &r.seq) && r.seq >= 0;
    for (int i = 0; i < kActuators; ++i)
        ok = ok && ParseField(f[2 + i], &r.pos[i]);
    ok = ok && ParseField(f[6], &r.axis) && ParseField(f[7], &r.from) && ParseField(f[8], &r.to);
    for (int i = 0; i < kActuators; ++i) {
        const std::size_t b = 9 + 5 * static_cast<std::size_t>(i);
        ok = ok && ParseField(f[b], &r.table.minBits[i], 16) &&
             ParseField(f[b + 1], &r.table.maxBits[i], 16) &&
             ParseField(f[b + 2], &r.table.range[i]) && ParseField(f[b + 3], &r.table.home[i]) &&
             ParseField(f[b + 4], &r.table.backlash[i]);
    }
    if (ok)
        *s = r;
    return ok;
}

namespace {

double FromBits(std::uint64_t u) {
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

// The steps an actuator of the stamped table may stand at: its limits and
// its home, widened by the backlash the motion rule may overshoot by.
void StepRange(const TableStamp& t, int i, long long* lo, long long* hi) {
    CActuatorTable table;
    table.m_dMin[i] = FromBits(t.minBits[i]);
    table.m_dMax[i] = FromBits(t.maxBits[i]);
    table.m_nRange[i] = t.range[i];
    table.DeriveLimits();
    const long long b = t.backlash[i] < 0 ? -static_cast<long long>(t.backlash[i]) : t.backlash[i];
    *lo =
        std::min({static_cast<long long>(table.m_nMinStep[i]),
                  static_cast<long long>(table.m_nMaxStep[i]), static_cast<long long>(t.home[i])}) -
        b;
    *hi =
        std::max({static_cast<long long>(table.m_nMinStep[i]),
                  static_cast<long long>(table.m_nMaxStep[i]), static_cast<long long>(t.home[i])}) +
        b;
}

} // namespace

std::string WhyNoSense(const JournalState& s) {
    for (int i = 0; i < kActuators; ++i) {
        long long lo = 0, hi = 0;
        StepRange(s.table, i, &lo, &hi);
        if (s.pos[i] < lo || s.pos[i] > hi)
            return "actuator #" + std::to_string(i + 1) + " stands at " + std::to_string(s.pos[i]) +
                   ", outside its limits " + std::to_string(lo) + " ... " + std::to_string(hi);
    }
    if (s.axis < -1 || s.axis >= kActuators)
        return "it names actuator #" + std::to_string(s.axis + 1) + " as moving";
    if (s.axis < 0)
        return {};
    const long long steps = static_cast<long long>(s.to) - s.from;
    if (steps == 0 || steps > kChunkSteps || steps < -kChunkSteps)
        return "a chunk of " + std::to_string(steps < 0 ? -steps : steps) + " steps";
    if (s.pos[s.axis] != s.from)
        return "its chunk does not start at the position of actuator #" +
               std::to_string(s.axis + 1);
    long long lo = 0, hi = 0;
    StepRange(s.table, s.axis, &lo, &hi);
    if (s.to < lo || s.to > hi)
        return "its chunk ends at " + std::to_string(s.to) + ", outside the limits";
    return {};
}

namespace {

constexpr std::size_t kRecordFields = 9 + 5 * kActuators + 1;

// True when `f` is field `n` of a record or, when `whole` is false, the
// start of one: the tag, decimal numbers (signed but for the record
// number) or the table's range ends as 16 hexadecimal digits.
bool FieldForm(const std::string& f, std::size_t n, bool whole) {
    if (n == 0)
        return whole ? f == kTag : std::string(kTag).compare(0, f.size(), f) == 0;
    const std::size_t inTable = n >= 9 ? (n - 9) % 5 : 5;
    if (n < 9 + 5 * kActuators && inTable < 2) {
        const bool hex = f.find_first_not_of("0123456789abcdef") == std::string::npos;
        return hex && (whole ? f.size() == 16 : f.size() <= 16);
    }
    const std::size_t digits = n > 1 && !f.empty() && f[0] == '-' ? 1 : 0;
    const bool decimal = f.find_first_not_of("0123456789", digits) == std::string::npos;
    return decimal && f.size() <= 20 && (!whole || f.size() > digits);
}

// True when `text` can be what an append of one record cut short leaves:
// its fields so far, each whole one in its form, and the checksum so far as
// it goes that of the fields before it. A record whole but for its line end
// is one too.
bool StartOfRecord(const std::string& text) {
    const std::vector<std::string> f = Fields(text);
    if (f.size() > kRecordFields)
        return false;
    for (std::size_t n = 0; n + 1 < f.size(); ++n)
        if (!FieldForm(f[n], n, true))
            return false;
    if (f.size() < kRecordFields)
        return FieldForm(f.back(), f.size() - 1, false);
    char crc[16];
    const std::size_t body = text.size() - f.back().size() - 1;
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(Crc32(text.data(), body)));
    return f.back().size() <= 8 && std::string(crc).compare(0, f.back().size(), f.back()) == 0;
}

// True when what follows the last line end is a cut append: the start of a
// record, then zero bytes or nothing.
bool TornAppend(const std::string& rest) {
    const std::size_t zero = rest.find('\0');
    if (zero != std::string::npos && rest.find_first_not_of('\0', zero) != std::string::npos)
        return false;
    return StartOfRecord(rest.substr(0, zero));
}

} // namespace

JournalRead ReadJournal(const std::string& bytes, bool tail) {
    JournalRead out;
    out.status = JournalStatus::Damaged;
    if (bytes.empty()) {
        out.reason = "the file is empty";
        return out;
    }
    std::size_t at = 0;
    // A tail begins inside a record: the bytes before its first line end are
    // none of the reader's business.
    if (tail) {
        const std::size_t nl = bytes.find('\n');
        at = nl == std::string::npos ? bytes.size() : nl + 1;
    }
    // Past the last line end may lie what a write cut short left, and the
    // zero bytes a file system may leave after a power cut: passed over.
    // Every whole line before it must be a record that can be.
    const std::size_t end = bytes.rfind('\n');
    bool any = false;
    long long n = 1;
    for (; end != std::string::npos && at <= end; ++n) {
        const std::size_t nl = bytes.find('\n', at);
        JournalState s;
        const std::string number = "record " + std::to_string(n);
        if (!DecodeRecord(bytes.substr(at, nl - at), &s)) {
            out.reason = any || n > 1 || bytes.compare(0, 4, kTag) == 0
                             ? number + " is damaged"
                             : "it is in an unknown format";
            return out;
        }
        const std::string why = WhyNoSense(s);
        if (!why.empty()) {
            out.reason = number + " cannot be: " + why;
            return out;
        }
        if (any && s.seq <= out.state.seq) {
            out.reason = number + " cannot be: the record numbers do not rise";
            return out;
        }
        out.state = s;
        any = true;
        at = nl + 1;
    }
    if (any && !TornAppend(bytes.substr(end + 1))) {
        // Not what a cut write leaves: a last line end changed, or bytes
        // written after it by something else.
        out.reason = "record " + std::to_string(n) + " is damaged";
        return out;
    }
    if (!any) {
        out.reason =
            bytes.compare(0, 4, kTag) == 0 || std::string(kTag).compare(0, bytes.size(), bytes) == 0
                ? "it holds no whole record"
                : "it is in an unknown format";
        return out;
    }
    out.status = JournalStatus::Ok;
    return out;
}

} // namespace steprig
