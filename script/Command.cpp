/*
 * Turns the command line and the lines of a sequence file into a Command. ParseArguments sorts the
 * arguments into move flags, options and words, and ParseSequenceLine splits one line on blanks;
 * both hand the verb and its words to ParseVerb. ParseVerb checks each flag against the verb and
 * fills `cmd`, with ParseListVerb taking the list verbs. `inSequence` narrows the verbs a line may
 * use. A failing parse puts its message in `error` and returns false, and may leave `cmd` partly
 * filled. Moves and NeedsCertainty then sort a parsed command, looking into a run's lines.
 */
#include "script/Command.h"

#include "core/Ports.h"
#include "core/Speed.h"
#include "motion/NamedPositions.h"
#include "script/Numbers.h"

#include <algorithm>
#include <climits>

namespace steprig {

namespace {

// The longest wait a sequence may ask for: 7 × 24 × 3600 = 604800 seconds, the bound the wait
// message names.
constexpr double kMaxWaitSeconds = 7 * 24 * 3600.0;

// Stores the message and returns false, so that each parser can end with `return Fail(...)`;
// `error` must point somewhere.
bool Fail(std::string* error, const std::string& text) {
    *error = text;
    return false;
}

// Takes a one-based actuator word and stores the zero-based index: "3" gives 2.
bool ParseActuator(const std::string& word, int* axis, std::string* error) {
    long long n = 0;
    if (!ParseIntWord(word, 1, kActuators, &n))
        return Fail(error, "actuator \"" + word + "\" is not 1 ... 4");
    *axis = static_cast<int>(n) - 1;
    return true;
}

// The bounds are int's own, so the cast below keeps the value whole.
bool ParseSteps(const std::string& word, int* steps, std::string* error) {
    long long n = 0;
    if (!ParseIntWord(word, INT_MIN, INT_MAX, &n))
        return Fail(error, "\"" + word + "\" is not a whole number of steps");
    *steps = static_cast<int>(n);
    return true;
}

// Whether flag `f` belongs to `verb`.
bool FlagOf(const std::string& verb, const std::string& f) {
    // Any flag other than --clamp and --clear belongs to move, and --units also belongs to define
    // and limits; --to belongs to move alone.
    if (f == "--clamp")
        return verb == "move" || verb == "set" || verb == "read";
    if (f == "--clear")
        return verb == "limits";
    return verb == "move" || ((verb == "define" || verb == "limits") && f == "--units");
}

// An amount in steps, or with units in the actuator's units.
bool ParseAmount(const std::string& word, bool units, int* steps, double* amount,
                 std::string* error) {
    // With units the value goes to `amount` and `steps` is left as it was; without them only
    // `steps` is set.
    if (!units)
        return ParseSteps(word, steps, error);
    if (!ParseRealWord(word, amount))
        return Fail(error, "\"" + word + "\" is not an amount in units");
    return true;
}

// "positions", "mark", "unmark", "goto" and "limits".
bool ParseListVerb(const std::string& verb, const std::vector<std::string>& words,
                   const std::vector<std::string>& flags, Command* cmd, std::string* error) {
    // True when the flag was given anywhere among the arguments.
    const auto has = [&](const char* f) {
        return std::find(flags.begin(), flags.end(), f) != flags.end();
    };
    if (verb == "positions") {
        cmd->verb = Verb::Positions;
        // "positions" alone is accepted with `cmd->list` and `cmd->file` left as they were.
        if (words.empty())
            return true;
        if (words.size() != 2 || (words[0] != "import" && words[0] != "export"))
            return Fail(error, "positions takes nothing, or import FILE or export FILE");
        if (words[1].empty())
            return Fail(error, "an empty file name");
        cmd->list = words[0] == "import" ? ListAction::Import : ListAction::Export;
        cmd->file = words[1];
        return true;
    }
    if (verb == "mark" || verb == "unmark" || verb == "goto") {
        cmd->verb = verb == "mark" ? Verb::Mark : verb == "unmark" ? Verb::Unmark : Verb::Goto;
        // mark takes a name and an optional order; unmark and goto take the name alone.
        const std::size_t most = verb == "mark" ? 2 : 1;
        if (words.empty() || words.size() > most)
            return Fail(error, verb == "mark" ? "mark NAME [ORDER]" : verb + " NAME");
        cmd->name = words[0];
        if (!ValidPositionName(cmd->name, error))
            return false;
        // The order is parsed only to check it; `cmd->order` keeps the word itself, as "3124".
        int order[kActuators];
        if (words.size() == 2 && !ParsePositionOrder(words[1], order))
            return Fail(error, "order \"" + words[1] +
                                   "\" does not name actuators 1 ... 4 "
                                   "once each, as 3124");
        if (words.size() == 2)
            cmd->order = words[1];
        return true;
    }
    // Only limits is left here, since ParseVerb sends this function nothing but these five verbs.
    cmd->verb = Verb::Limits;
    cmd->units = has("--units");
    cmd->clear = has("--clear");
    // A bare "limits" leaves `limitsGiven` false.
    if (words.empty() && flags.empty())
        return true;
    cmd->limitsGiven = true;
    // --clear takes the actuator alone: "limits 2 --clear" is accepted, and adding --units or a
    // value is refused.
    if (cmd->clear) {
        if (cmd->units || words.size() != 1)
            return Fail(error, "limits N --clear");
        return ParseActuator(words[0], &cmd->actuator, error);
    }
    if (words.size() != 3)
        return Fail(error, "limits N LOW HIGH [--units]");
    // "limits 1 -100 2500" gives actuator 0, steps -100 and high 2500; with --units both amounts
    // land in amountUnits and highUnits. "-100" reaches here as a word because LooksLikeOption
    // passes numbers.
    return ParseActuator(words[0], &cmd->actuator, error) &&
           ParseAmount(words[1], cmd->units, &cmd->steps, &cmd->amountUnits, error) &&
           ParseAmount(words[2], cmd->units, &cmd->high, &cmd->highUnits, error);
}

// The words after the verb; `flags` are the --to and --units of a move and
// the --clamp of a move, set or read.
bool ParseVerb(const std::string& verb, const std::vector<std::string>& words,
               const std::vector<std::string>& flags, bool inSequence, Command* cmd,
               std::string* error) {
    // Demands exactly `n` words; the message says whether there were too few or too many, followed
    // by the usage.
    const auto count = [&](std::size_t n, const char* usage) {
        if (words.size() == n)
            return true;
        return Fail(error, std::string(words.size() < n ? "too few" : "too many") +
                               " arguments: " + usage);
    };
    // The flags are checked before the verb is looked at, so an unknown verb given with a flag is
    // reported for the flag.
    for (const std::string& f : flags)
        if (!FlagOf(verb, f))
            return Fail(error, f == "--clamp"   ? f + " belongs to move, set and read"
                               : f == "--clear" ? f + " belongs to limits"
                                                : f + " belongs to move");
    // Set for every verb, but only move, set and read get past the check above while carrying it.
    cmd->clamp = std::find(flags.begin(), flags.end(), "--clamp") != flags.end();
    if (verb == "status") {
        cmd->verb = Verb::Status;
        return count(0, "status");
    }
    if (verb == "home") {
        cmd->verb = Verb::Home;
        return count(0, "home");
    }
    // The running Steprig's own commands; a sequence runs inside one.
    if (!inSequence && (verb == "stop" || verb == "serve" || verb == "quit")) {
        cmd->verb = verb == "stop" ? Verb::Stop : verb == "serve" ? Verb::Serve : Verb::Quit;
        return count(0, verb.c_str());
    }
    // Answered by steprig-cmd alone, from every rig's files.
    if (!inSequence && verb == "rigs") {
        cmd->verb = Verb::Rigs;
        return count(0, "rigs");
    }
    // --to sets `target`; --units reads the amount as a real number into amountUnits instead of
    // steps.
    if (verb == "move") {
        cmd->verb = Verb::Move;
        for (const std::string& f : flags) {
            if (f == "--to")
                cmd->target = true;
            else if (f == "--units")
                cmd->units = true;
        }
        if (!count(2, "move N AMOUNT") || !ParseActuator(words[0], &cmd->actuator, error))
            return false;
        if (!cmd->units)
            return ParseSteps(words[1], &cmd->steps, error);
        if (!ParseRealWord(words[1], &cmd->amountUnits))
            return Fail(error, "\"" + words[1] + "\" is not an amount in units");
        return true;
    }
    if (verb == "define") {
        cmd->verb = Verb::Define;
        // Any flag means --units here, since the check above lets define keep no other.
        cmd->units = !flags.empty();
        if (!count(2, "define N VALUE") || !ParseActuator(words[0], &cmd->actuator, error))
            return false;
        if (!cmd->units)
            return ParseSteps(words[1], &cmd->steps, error);
        if (!ParseRealWord(words[1], &cmd->amountUnits))
            return Fail(error, "\"" + words[1] + "\" is not an amount in units");
        return true;
    }
    // These verbs change the rig's lists or limits and are refused as sequence steps; goto is
    // allowed in both places.
    if (verb == "positions" || verb == "mark" || verb == "unmark" || verb == "limits") {
        if (inSequence)
            return Fail(error, verb + " is not a step of a sequence");
        return ParseListVerb(verb, words, flags, cmd, error);
    }
    if (verb == "goto")
        return ParseListVerb(verb, words, flags, cmd, error);
    if (verb == "accept") {
        cmd->verb = Verb::Accept;
        return count(0, "accept");
    }
    if (verb == "set") {
        cmd->verb = Verb::Set;
        if (!count(kActuators, "set P1 P2 P3 P4"))
            return false;
        for (int i = 0; i < kActuators; ++i)
            if (!ParseSteps(words[i], &cmd->targets[i], error))
                return false;
        return true;
    }
    // A run inside a sequence skips this branch and is refused below with its own message.
    if (verb == "save" || verb == "read" || (verb == "run" && !inSequence)) {
        cmd->verb = verb == "save" ? Verb::Save : verb == "read" ? Verb::Read : Verb::Run;
        if (!count(1, (verb + " FILE").c_str()))
            return false;
        if (words[0].empty())
            return Fail(error, "an empty file name");
        cmd->file = words[0];
        return true;
    }
    // wait exists only as a sequence step; on the command line it is an unknown command.
    if (verb == "wait" && inSequence) {
        cmd->verb = Verb::Wait;
        if (!count(1, "wait SECONDS"))
            return false;
        // Fractions are allowed ("1.5"); a negative value or one over a week is refused.
        if (!ParseRealWord(words[0], &cmd->seconds) || cmd->seconds < 0 ||
            cmd->seconds > kMaxWaitSeconds)
            return Fail(error, "\"" + words[0] + "\" is not a number of seconds (0 ... 604800)");
        return true;
    }
    if (verb == "run")
        return Fail(error, "a sequence cannot run another sequence");
    return Fail(error, "unknown command \"" + verb + "\"");
}

// These four are kept as flags wherever they stand, never parsed as options.
bool IsMoveFlag(const std::string& word) {
    return word == "--to" || word == "--units" || word == "--clamp" || word == "--clear";
}

// Options that take a value read the next argument and advance `*i` past it, so the caller's loop
// skips that argument; if no argument follows, the option fails.
bool ParseOption(const std::vector<std::string>& args, std::size_t* i, Options* o,
                 std::string* error) {
    const std::string& name = args[*i];
    const auto value = [&](std::string* v) {
        if (*i + 1 >= args.size())
            return Fail(error, name + " needs a value");
        *v = args[++*i];
        return true;
    };
    std::string v;
    long long n = 0;
    if (name == "--port") {
        if (!value(&v))
            return false;
        // The port is given one-based and stored zero-based: "--port 3" gives 2.
        if (!ParseIntWord(v, 1, kPortEntries, &n))
            return Fail(error, "--port \"" + v + "\" is not 1 ... 16");
        o->portIndex = static_cast<int>(n) - 1;
        return true;
    }
    if (name == "--speed") {
        if (!value(&v))
            return false;
        if (!ParseIntWord(v, kMinSpeed, kMaxSpeed, &n))
            return Fail(error, "--speed \"" + v + "\" is not 1 ... 100");
        o->speed = static_cast<int>(n);
        return true;
    }
    // The rig name may be empty; `rigGiven` is set before the value is read.
    if (name == "--rig") {
        o->rigGiven = true;
        return value(&o->rig);
    }
    if (name == "--config") {
        if (!value(&o->config))
            return false;
        if (o->config.empty())
            return Fail(error, "--config needs a file name");
        o->configGiven = true;
        return true;
    }
    // The remaining options are plain switches and take no value.
    if (name == "--json")
        o->json = true;
    else if (name == "--accept-positions")
        o->acceptPositions = true;
    else if (name == "--simulator")
        o->simulator = true;
    else if (name == "--estimate")
        o->estimate = true;
    else if (name == "--help" || name == "-h")
        o->help = true;
    else if (name == "--version")
        o->version = true;
    else
        return Fail(error, "unknown option \"" + name + "\"");
    return true;
}

// An option starts with "-" and is not a number: "-100" is an amount.
bool LooksLikeOption(const std::string& word) {
    // "-" alone, "-5" and "-.5" are words, while "-h" and "--json" are options.
    if (word.size() < 2 || word[0] != '-')
        return false;
    const char c = word[1];
    return !(c >= '0' && c <= '9') && c != '.';
}

// Splits only on spaces and tabs; a run of blanks yields no empty words.
std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t')
            ++j;
        if (j > i)
            words.push_back(text.substr(i, j - i));
        i = j;
    }
    return words;
}

// A line of blanks gives an empty string.
std::string Trim(const std::string& text) {
    const std::size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos)
        return std::string();
    return text.substr(b, text.find_last_not_of(" \t") - b + 1);
}

} // namespace

// Flags and options may stand before or after the verb, as in "move 2 -50 --units --port 3". After
// "--" every argument is a word, even one that looks like a flag.
bool ParseArguments(const std::vector<std::string>& args, Invocation* inv, std::string* error) {
    std::vector<std::string> words;
    std::vector<std::string> flags;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnd && a == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && IsMoveFlag(a)) {
            flags.push_back(a);
        } else if (!optionsEnd && LooksLikeOption(a)) {
            if (!ParseOption(args, &i, &inv->options, error))
                return false;
        } else {
            words.push_back(a);
        }
    }
    // Help and version need no command, so the check for one is skipped.
    if (inv->options.help || inv->options.version)
        return true;
    if (words.empty())
        return Fail(error, "no command given");
    const std::string verb = words.front();
    words.erase(words.begin());
    return ParseVerb(verb, words, flags, false, &inv->command, error);
}

bool ParseSequenceLine(const std::string& line, Command* cmd, std::string* error) {
    std::vector<std::string> words = SplitWords(line);
    if (words.empty())
        return Fail(error, "no command");
    const std::string verb = words.front();
    // A file name is the rest of the line, so that it may hold spaces; a
    // read's --clamp comes before it.
    if (verb == "goto") {
        // The name is the rest of the line after the verb, spaces included; the line starts with
        // blanks and then the verb, so the first match is the verb itself.
        const std::string rest = Trim(line.substr(line.find(verb) + verb.size()));
        return ParseVerb(verb,
                         rest.empty() ? std::vector<std::string>{} : std::vector<std::string>{rest},
                         {}, true, cmd, error);
    }
    if (verb == "save" || verb == "read") {
        std::string rest = Trim(line.substr(line.find(verb) + verb.size()));
        std::vector<std::string> flags;
        // The rule holds only when --clamp is the second word and more follows: "read --clamp my
        // file.txt" gives the flag and the file "my file.txt".
        if (verb == "read" && words.size() > 2 && words[1] == "--clamp") {
            flags.push_back(words[1]);
            rest = Trim(rest.substr(words[1].size()));
        }
        return ParseVerb(verb,
                         rest.empty() ? std::vector<std::string>{} : std::vector<std::string>{rest},
                         flags, true, cmd, error);
    }
    std::vector<std::string> flags;
    std::vector<std::string> rest;
    // For every other verb, move flags may stand anywhere on the line; any other word that looks
    // like an option is refused.
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (IsMoveFlag(words[i]))
            flags.push_back(words[i]);
        else if (LooksLikeOption(words[i]))
            return Fail(error, "option \"" + words[i] + "\" is not allowed in a sequence");
        else
            rest.push_back(words[i]);
    }
    return ParseVerb(verb, rest, flags, true, cmd, error);
}

// True for verbs that drive the actuators; a run counts when any of its lines does, checked
// recursively.
bool Moves(const Command& cmd) {
    switch (cmd.verb) {
    case Verb::Move:
    case Verb::Home:
    case Verb::Set:
    case Verb::Read:
    case Verb::Goto:
        return true;
    case Verb::Run:
        for (const SequenceLine& l : cmd.lines)
            if (Moves(l.command))
                return true;
        return false;
    case Verb::Status:
    case Verb::Save:
    case Verb::Wait:
    case Verb::Stop:
    case Verb::Serve:
    case Verb::Quit:
    case Verb::Rigs:
    case Verb::Define:
    case Verb::Accept:
    case Verb::Positions:
    case Verb::Mark:
    case Verb::Unmark:
    case Verb::Limits:
        return false;
    }
    // Reached only by a value outside the listed verbs.
    return false;
}

// Moves, saves and marks need certain positions. Only save is looked for among a run's lines,
// since mark cannot be a sequence step and moves were already found by Moves.
bool NeedsCertainty(const Command& cmd) {
    if (cmd.verb == Verb::Save || cmd.verb == Verb::Mark || Moves(cmd))
        return true;
    if (cmd.verb == Verb::Run)
        for (const SequenceLine& l : cmd.lines)
            if (l.command.verb == Verb::Save)
                return true;
    return false;
}

} // namespace steprig
