/*
 * Builds the table of methods a served Steprig accepts, one per remote request. Each Method
 * carries its verb, whether it moves, whether it may run while busy, and its parameters. Each
 * MethodParam has a put that writes a value from an Invocation and says whether to send it, and a
 * take that writes a received value back, with a reason on failure. Entry adds the shared option
 * parameters to every method. The table is built once, searched by name or verb, checked by type
 * with OfType, and described with the wire version by MethodTableJson.
 */
#include "script/Methods.h"

#include "control/Wire.h"
#include "link/PortNames.h"
#include "motion/NamedPositions.h"
#include "script/Numbers.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace steprig {

namespace {

// Sets the reason and returns false so a check can end with return Fail(...).
bool Fail(std::string& why, const std::string& text) {
    why = text;
    return false;
}

// Enough digits that the amount reads back as the same number.
std::string Exact(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// An int in lo ... hi, stored less `base` (1: a 1-based number kept 0-based).
bool TakeInt(const std::string& value, long long lo, long long hi, int base, int& to,
             std::string& why) {
    long long n = 0;
    if (!ParseIntWord(value, lo, hi, &n))
        return Fail(why, value + " is not " + std::to_string(lo) + " ... " + std::to_string(hi));
    to = static_cast<int>(n) - base;
    return true;
}

MethodParam Param(std::string name, ParamType type, bool required, std::string check) {
    MethodParam p;
    p.name = std::move(name);
    p.type = type;
    p.required = required;
    p.check = std::move(check);
    return p;
}

// The put turns the stored 0-based index back into 1 ... 4, and it always sends.
MethodParam Actuator() {
    MethodParam p = Param("actuator", ParamType::kInt, true, "1 ... 4");
    p.put = [](const Invocation& inv, std::string& v) {
        v = std::to_string(inv.command.actuator + 1);
        return true;
    };
    p.take = [](const std::string& v, Invocation& inv, std::string& why) {
        return TakeInt(v, 1, kActuators, 1, inv.command.actuator, why);
    };
    return p;
}

// An amount in steps, or in the actuator's units instead.
MethodParam Steps() {
    MethodParam p = Param("steps", ParamType::kInt, false, "a 32-bit integer");
    p.unless = "units";
    p.put = [](const Invocation& inv, std::string& v) {
        v = std::to_string(inv.command.steps);
        return !inv.command.units;
    };
    p.take = [](const std::string& v, Invocation& inv, std::string& why) {
        return TakeInt(v, INT_MIN, INT_MAX, 0, inv.command.steps, why);
    };
    return p;
}

// Taking any value marks the command as in units before the number is parsed.
MethodParam Units() {
    MethodParam p = Param("units", ParamType::kReal, false, "");
    p.put = [](const Invocation& inv, std::string& v) {
        v = Exact(inv.command.amountUnits);
        return inv.command.units;
    };
    p.take = [](const std::string& v, Invocation& inv, std::string&) {
        inv.command.units = true;
        return ParseRealWord(v, &inv.command.amountUnits);
    };
    return p;
}

// Selects the Command or the Options part of an Invocation, so Flag can point at members of
// either. The const overload reuses the other and only reads through it.
template <class Part> Part& PartOf(Invocation& inv);
template <> Command& PartOf<Command>(Invocation& inv) {
    return inv.command;
}
template <> Options& PartOf<Options>(Invocation& inv) {
    return inv.options;
}
template <class Part> const Part& PartOf(const Invocation& inv) {
    return PartOf<Part>(const_cast<Invocation&>(inv));
}

// A switch: sent only when on.
template <class Part> MethodParam Flag(std::string name, bool Part::*flag) {
    MethodParam p = Param(std::move(name), ParamType::kBool, false, "");
    p.put = [flag](const Invocation& inv, std::string& v) {
        v = "true";
        return PartOf<Part>(inv).*flag;
    };
    p.take = [flag](const std::string& v, Invocation& inv, std::string&) {
        PartOf<Part>(inv).*flag = v == "true";
        return true;
    };
    return p;
}

MethodParam File() {
    MethodParam p = Param("file", ParamType::kText, true, "not empty");
    p.put = [](const Invocation& inv, std::string& v) {
        v = inv.command.file;
        return true;
    };
    p.take = [](const std::string& v, Invocation& inv, std::string& why) {
        if (v.empty())
            return Fail(why, "an empty file name");
        inv.command.file = v;
        return true;
    };
    return p;
}

// Splits on single spaces, and a fifth field or any bad field fails. For "1 2 3 4", fields start
// at 0, 2, 4 and 6, and the loop ends with n = 4. Fewer than four fields fail the final check.
// TakeInt's own reason is replaced by the four-integers message.
MethodParam Targets() {
    MethodParam p = Param("targets", ParamType::kInts, true, "four 32-bit integers");
    p.put = [](const Invocation& inv, std::string& v) {
        v.clear();
        for (const int t : inv.command.targets)
            v += (v.empty() ? "" : " ") + std::to_string(t);
        return true;
    };
    p.take = [](const std::string& v, Invocation& inv, std::string& why) {
        std::size_t n = 0;
        for (std::size_t b = 0; b <= v.size(); ++n) {
            const std::size_t e = std::min(v.find(' ', b), v.size());
            if (n == kActuators ||
                !TakeInt(v.substr(b, e - b), INT_MIN, INT_MAX, 0, inv.command.targets[n], why))
                return Fail(why, "\"" + v + "\" is not four integers");
            b = e + 1;
        }
        return n == kActuators || Fail(why, "\"" + v + "\" is not four integers");
    };
    return p;
}

// Accepts 1 ... kPortEntries. The put sends nothing for -1, which means the stored port.
MethodParam Port() {
    MethodParam p = Param("port", ParamType::kInt, false, "1 ... 16: the server's own port");
    p.put = [](const Invocation& inv, std::string& v) {
        v = std::to_string(inv.options.portIndex + 1);
        return inv.options.portIndex >= 0;
    };
    p.take = [](const std::string& v, Invocation& inv, std::string& why) {
        return TakeInt(v, 1, kPortEntries, 1, inv.options.portIndex, why);
    };
    return p;
}

// Sent only when the config was given, so the server otherwise keeps its own table.
MethodParam Config() {
    MethodParam p = Param("config", ParamType::kText, false,
                          "not empty: the server's own table, relative to the folder");
    p.put = [](const Invocation& inv, std::string& v) {
        v = inv.options.config;
        return inv.options.configGiven;
    };
    p.take = [](const std::string& v, Invocation& inv, std::string& why) {
        if (v.empty())
            return Fail(why, "an empty file name");
        inv.options.config = v;
        inv.options.configGiven = true;
        return true;
    };
    return p;
}

// Stored as given (base 0); -1 means the stored speed and is not sent.
MethodParam Speed() {
    MethodParam p = Param("speed", ParamType::kInt, false, "1 ... 100");
    p.put = [](const Invocation& inv, std::string& v) {
        v = std::to_string(inv.options.speed);
        return inv.options.speed >= 0;
    };
    p.take = [](const std::string& v, Invocation& inv, std::string& why) {
        return TakeInt(v, 1, 100, 0, inv.options.speed, why);
    };
    return p;
}

MethodParam Name() {
    MethodParam p = Param("name", ParamType::kText, true, "a position's name");
    p.put = [](const Invocation& inv, std::string& v) {
        v = inv.command.name;
        return true;
    };
    p.take = [](const std::string& v, Invocation& inv, std::string& why) {
        if (!ValidPositionName(v, &why))
            return false;
        inv.command.name = v;
        return true;
    };
    return p;
}

// The order is parsed only to check it; the text is kept, and empty means 1 2 3 4.
MethodParam Order() {
    MethodParam p = Param("order", ParamType::kText, false, "actuators 1 ... 4 once each, as 3124");
    p.put = [](const Invocation& inv, std::string& v) {
        v = inv.command.order;
        return !v.empty();
    };
    p.take = [](const std::string& v, Invocation& inv, std::string& why) {
        int order[kActuators];
        if (!ParsePositionOrder(v, order))
            return Fail(why, "\"" + v + "\" does not name actuators 1 ... 4 once each, as 3124");
        inv.command.order = v;
        return true;
    };
    return p;
}

// limits: the actuator whose sample limits are set or cleared; without it
// the limits are listed.
MethodParam LimitsActuator() {
    MethodParam p = Actuator();
    p.required = false;
    p.put = [](const Invocation& inv, std::string& v) {
        v = std::to_string(inv.command.actuator + 1);
        return inv.command.limitsGiven;
    };
    p.take = [](const std::string& v, Invocation& inv, std::string& why) {
        inv.command.limitsGiven = true;
        return TakeInt(v, 1, kActuators, 1, inv.command.actuator, why);
    };
    return p;
}

// A sample limit in steps (`inUnits` false) or in the actuator's units.
MethodParam Bound(std::string name, bool inUnits, int Command::*steps, double Command::*units) {
    MethodParam p = Param(std::move(name), inUnits ? ParamType::kReal : ParamType::kInt, false,
                          inUnits ? "" : "a 32-bit integer");
    p.put = [=](const Invocation& inv, std::string& v) {
        const Command& c = inv.command;
        v = inUnits ? Exact(c.*units) : std::to_string(c.*steps);
        return c.limitsGiven && !c.clear && c.units == inUnits;
    };
    p.take = [=](const std::string& v, Invocation& inv, std::string& why) {
        if (!inUnits)
            return TakeInt(v, INT_MIN, INT_MAX, 0, inv.command.*steps, why);
        inv.command.units = true;
        return ParseRealWord(v, &(inv.command.*units));
    };
    return p;
}

// Listed (nothing given), cleared (actuator and clear), or set (actuator,
// low and high, both in steps or both in units).
bool WholeLimits(const std::set<std::string>& given, std::string& why) {
    const auto has = [&](const char* name) { return given.count(name) > 0; };
    const bool steps = has("low") && has("high");
    const bool units = has("low_units") && has("high_units");
    const int bounds = has("low") + has("high") + has("low_units") + has("high_units");
    if (!has("actuator") && !has("clear") && bounds == 0)
        return true;
    if (has("actuator") && has("clear") && bounds == 0)
        return true;
    if (has("actuator") && !has("clear") && bounds == 2 && (steps || units))
        return true;
    return Fail(why, "limits takes nothing, 'actuator' with 'clear', or 'actuator' with 'low' "
                     "and 'high' (or 'low_units' and 'high_units')");
}

// The six shared parameters follow the method's own, so every method also accepts port, config,
// speed, json, accept_positions and estimate.
Method Entry(std::string name, Verb verb, bool moves, bool whileBusy,
             std::vector<MethodParam> params) {
    params.push_back(Port());
    params.push_back(Config());
    params.push_back(Speed());
    params.push_back(Flag("json", &Options::json));
    params.push_back(Flag("accept_positions", &Options::acceptPositions));
    params.push_back(Flag("estimate", &Options::estimate));
    Method m;
    m.name = std::move(name);
    m.verb = verb;
    m.moves = moves;
    m.whileBusy = whileBusy;
    m.params = std::move(params);
    return m;
}

// Named so that each table entry reads as kMoves or !kMoves instead of a bare bool.
constexpr bool kMoves = true;
constexpr bool kWhileBusy = true;

// limits is built apart so its whole-request check can be attached. The one clamp parameter is
// copied into move, set and read. Verbs with no entry here, such as Wait, Serve and Rigs, make
// MethodOf return null.
std::vector<Method> Table() {
    const MethodParam clamp = Flag("clamp", &Command::clamp);
    Method limits = Entry("limits", Verb::Limits, !kMoves, !kWhileBusy,
                          {LimitsActuator(), Bound("low", false, &Command::steps, nullptr),
                           Bound("high", false, &Command::high, nullptr),
                           Bound("low_units", true, nullptr, &Command::amountUnits),
                           Bound("high_units", true, nullptr, &Command::highUnits),
                           Flag("clear", &Command::clear)});
    limits.whole = WholeLimits;
    return {
        Entry("status", Verb::Status, !kMoves, kWhileBusy, {}),
        Entry("stop", Verb::Stop, !kMoves, kWhileBusy, {}),
        Entry("move", Verb::Move, kMoves, !kWhileBusy,
              {Actuator(), Steps(), Units(), Flag("to", &Command::target), clamp}),
        Entry("home", Verb::Home, kMoves, !kWhileBusy, {}),
        Entry("set", Verb::Set, kMoves, !kWhileBusy, {Targets(), clamp}),
        Entry("save", Verb::Save, !kMoves, !kWhileBusy, {File()}),
        Entry("read", Verb::Read, kMoves, !kWhileBusy, {File(), clamp}),
        Entry("run", Verb::Run, kMoves, !kWhileBusy, {File()}),
        Entry("define", Verb::Define, !kMoves, !kWhileBusy, {Actuator(), Steps(), Units()}),
        Entry("accept", Verb::Accept, !kMoves, !kWhileBusy, {}),
        Entry("quit", Verb::Quit, !kMoves, !kWhileBusy, {}),
        Entry("positions", Verb::Positions, !kMoves, !kWhileBusy, {}),
        Entry("mark", Verb::Mark, !kMoves, !kWhileBusy, {Name(), Order()}),
        Entry("unmark", Verb::Unmark, !kMoves, !kWhileBusy, {Name()}),
        Entry("goto", Verb::Goto, kMoves, !kWhileBusy, {Name()}),
        limits,
    };
}

// Escapes only quotes and backslashes.
std::string Json(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

const char* Json(bool b) {
    return b ? "true" : "false";
}

} // namespace

// A function-local static: built on the first call, which C++ makes run once even across threads,
// and shared after that.
const std::vector<Method>& Methods() {
    static const std::vector<Method> methods = Table();
    return methods;
}

// Returns the first method of that name, or null.
const Method* FindMethod(const std::string& name) {
    for (const Method& m : Methods())
        if (m.name == name)
            return &m;
    return nullptr;
}

const Method* MethodOf(Verb verb) {
    for (const Method& m : Methods())
        if (m.verb == verb)
            return &m;
    return nullptr;
}

// An empty name for a value outside the enum.
const char* TypeName(ParamType type) {
    switch (type) {
    case ParamType::kInt:
        return "int";
    case ParamType::kReal:
        return "real";
    case ParamType::kBool:
        return "bool";
    case ParamType::kText:
        return "text";
    case ParamType::kInts:
        return "ints";
    }
    return "";
}

// kInt accepts any long long and kInts any count of space-separated integers; ranges and the count
// of four are checked by each parameter's take.
bool OfType(ParamType type, const std::string& value) {
    long long n = 0;
    double real = 0;
    switch (type) {
    case ParamType::kInt:
        return ParseIntWord(value, LLONG_MIN, LLONG_MAX, &n);
    case ParamType::kReal:
        return ParseRealWord(value, &real);
    case ParamType::kBool:
        return value == "true" || value == "false";
    case ParamType::kText:
        return true;
    case ParamType::kInts:
        for (std::size_t b = 0; b <= value.size();) {
            const std::size_t e = std::min(value.find(' ', b), value.size());
            if (!ParseIntWord(value.substr(b, e - b), LLONG_MIN, LLONG_MAX, &n))
                return false;
            b = e + 1;
        }
        return true;
    }
    return false;
}

// The wire version is written as "major.minor". Each element compares its address with the first
// element's to decide whether a comma goes before it.
std::string MethodTableJson() {
    std::string out = "{\"wire\":\"" + std::to_string(kWireMajor) + "." +
                      std::to_string(kWireMinor) + "\",\"methods\":[";
    for (const Method& m : Methods()) {
        out += std::string(&m == &Methods().front() ? "" : ",") + "{\"name\":" + Json(m.name) +
               ",\"moves\":" + Json(m.moves) + ",\"while_busy\":" + Json(m.whileBusy) +
               ",\"params\":[";
        for (const MethodParam& p : m.params)
            out += std::string(&p == &m.params.front() ? "" : ",") + "{\"name\":" + Json(p.name) +
                   ",\"type\":" + Json(std::string(TypeName(p.type))) +
                   ",\"required\":" + Json(p.required) + ",\"unless\":" + Json(p.unless) +
                   ",\"check\":" + Json(p.check) + "}";
        out += "]}";
    }
    return out + "]}\n";
}

} // namespace steprig
