#include "script/Request.h"

#include <cstdio>

namespace steprig {

namespace {

// Enough digits that the amount reads back as the same number.
std::string Exact(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

const char* VerbWord(Verb verb) {
    switch (verb) {
    case Verb::Status:
        return "status";
    case Verb::Move:
        return "move";
    case Verb::Home:
        return "home";
    case Verb::Set:
        return "set";
    case Verb::Save:
        return "save";
    case Verb::Read:
        return "read";
    case Verb::Run:
        return "run";
    case Verb::Wait:
        return "wait";
    case Verb::Stop:
        return "stop";
    case Verb::Serve:
        return "serve";
    case Verb::Quit:
        return "quit";
    case Verb::Rigs:
        return "rigs";
    case Verb::Define:
        return "define";
    case Verb::Accept:
        return "accept";
    case Verb::Positions:
        return "positions";
    case Verb::Mark:
        return "mark";
    case Verb::Unmark:
        return "unmark";
    case Verb::Goto:
        return "goto";
    case Verb::Limits:
        return "limits";
    }
    return "";
}

bool IsFlag(const std::string& word) {
    return word.size() > 2 && word.compare(0, 2, "--") == 0;
}

} // namespace

ControlRequest RequestFor(const Invocation& inv, const std::string& folder) {
    ControlRequest r;
    r.folder = folder;
    const Options& o = inv.options;
    if (o.portIndex >= 0)
        r.options.insert(r.options.end(), {"--port", std::to_string(o.portIndex + 1)});
    if (o.speed >= 0)
        r.options.insert(r.options.end(), {"--speed", std::to_string(o.speed)});
    if (o.configGiven)
        r.options.insert(r.options.end(), {"--config", o.config});
    if (o.json)
        r.options.push_back("--json");
    if (o.acceptPositions)
        r.options.push_back("--accept-positions");
    if (o.estimate)
        r.options.push_back("--estimate");
    // Before the command, where the server reads it as the command's flag
    // whatever the command's own words are.
    if (inv.command.clamp)
        r.options.push_back("--clamp");
    const Command& c = inv.command;
    r.command = VerbWord(c.verb);
    switch (c.verb) {
    case Verb::Move:
        if (c.target)
            r.args.push_back("--to");
        if (c.units)
            r.args.push_back("--units");
        r.args.push_back(std::to_string(c.actuator + 1));
        r.args.push_back(c.units ? Exact(c.amountUnits) : std::to_string(c.steps));
        break;
    case Verb::Define:
        if (c.units)
            r.args.push_back("--units");
        r.args.push_back(std::to_string(c.actuator + 1));
        r.args.push_back(c.units ? Exact(c.amountUnits) : std::to_string(c.steps));
        break;
    case Verb::Set:
        for (const int t : c.targets)
            r.args.push_back(std::to_string(t));
        break;
    case Verb::Save:
    case Verb::Read:
    case Verb::Run:
        r.args.push_back(c.file);
        break;
    case Verb::Mark:
    case Verb::Unmark:
    case Verb::Goto:
        r.args.push_back(c.name);
        if (!c.order.empty())
            r.args.push_back(c.order);
        break;
    case Verb::Limits:
        if (!c.limitsGiven)
            break;
        if (c.clear)
            r.args.push_back("--clear");
        if (c.units)
            r.args.push_back("--units");
        r.args.push_back(std::to_string(c.actuator + 1));
        if (c.clear)
            break;
        r.args.push_back(c.units ? Exact(c.amountUnits) : std::to_string(c.steps));
        r.args.push_back(c.units ? Exact(c.highUnits) : std::to_string(c.high));
        break;
    default:
        break;
    }
    return r;
}

bool ReadRequest(const ControlRequest& request, Invocation* inv, std::string* error) {
    // The flags first, then "--": every word after the command is the
    // command's own, so that a file named like an option stays a file.
    // Only a move and a define have flags of their own (--to, --units); any other command's
    // words are all names, also one that starts with "--".
    const bool move =
        request.command == "move" || request.command == "define" || request.command == "limits";
    std::vector<std::string> words = request.options;
    for (const std::string& a : request.args)
        if (move && IsFlag(a))
            words.push_back(a);
    words.push_back("--");
    words.push_back(request.command);
    for (const std::string& a : request.args)
        if (!move || !IsFlag(a))
            words.push_back(a);
    return ParseArguments(words, inv, error);
}

} // namespace steprig
