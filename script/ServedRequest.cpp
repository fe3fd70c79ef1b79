#include "script/ServedRequest.h"

#include "motion/PositionFile.h"
#include "script/Output.h"
#include "script/Request.h"
#include "script/Sequence.h"

#include <algorithm>

namespace steprig {

namespace {

ControlAnswer Answer(int code, const std::string& out, const std::string& err) {
    ControlAnswer answer;
    answer.exitCode = code;
    answer.out = out;
    answer.err = err;
    return answer;
}

bool Known(const std::string& command) {
    static const char* const kCommands[] = {
        "status", "move",   "home",   "set",       "save", "read",   "run",  "stop",  "quit",
        "serve",  "define", "accept", "positions", "mark", "unmark", "goto", "limits"};
    return std::any_of(std::begin(kCommands), std::end(kCommands),
                       [&](const char* c) { return command == c; });
}

} // namespace

bool ClientPositionFiles::Save(const std::string&, const int pos[kActuators], std::string*) {
    m_saved.push_back(PositionText(pos));
    return true;
}

bool ClientPositionFiles::Read(const std::string&, int targets[kActuators], int* lines,
                               std::string* why) {
    if (m_next >= m_read.size()) {
        *why = "Can't open file";
        return false;
    }
    const std::vector<int>& read = m_read[m_next++];
    const std::size_t n = std::min<std::size_t>(read.size(), kActuators);
    for (std::size_t k = 0; k < n; ++k)
        targets[k] = read[k];
    *lines = static_cast<int>(n);
    return true;
}

void ServeRequest(const ControlRequest& request, const ServeContext& context, IServeOwner& owner,
                  std::function<void(const ControlAnswer&)> finish) {
    if (!Known(request.command))
        return finish(Answer(kExitBadRequest, "",
                             std::string(kProgram) + ": this Steprig does not know the command '" +
                                 request.command + "'\n"));
    Invocation inv;
    std::string error;
    if (!ReadRequest(request, &inv, &error))
        return finish(Answer(kExitBadRequest, "", UsageErrorText(error)));
    if (inv.options.help || inv.options.version)
        return finish(
            Answer(kExitBadRequest, "", UsageErrorText("--help and --version are not requests")));
    Command& cmd = inv.command;
    auto files = std::make_shared<ClientPositionFiles>(request.positions);
    switch (cmd.verb) {
    case Verb::Stop:
        // Nothing moving is what a stop asks for: done, and said so.
        if (owner.StopMove())
            return finish(Answer(kExitDone, "", ""));
        return finish(Answer(kExitDone, "", ErrorText(cmd, "nothing moves")));
    default:
        break;
    }
    if (!owner.Unavailable().empty())
        return finish(Answer(kExitBusy, "", ErrorText(cmd, owner.Unavailable())));
    switch (cmd.verb) {
    case Verb::Status: {
        const CommandResult r = owner.Execute(cmd, inv.options, *files);
        return finish(Answer(r.exitCode, r.out, ErrorText(cmd, r.err)));
    }
    default:
        break;
    }
    if (context.nested || owner.Busy())
        return finish(Answer(kExitBusy, "", ErrorText(cmd, "Steprig is busy.")));
    if (cmd.verb == Verb::Quit) {
        const CommandResult r = owner.Quit();
        return finish(Answer(r.exitCode, r.out, ErrorText(cmd, r.err)));
    }
    if (cmd.verb == Verb::Serve)
        return finish(
            Answer(kExitBadRequest, "", ErrorText(cmd, "a running Steprig serves already")));
    if (cmd.verb == Verb::Run && !ParseSequenceLines(cmd.file, request.lines, &cmd.lines, &error))
        return finish(Answer(kExitBadRequest, "", error + "\n"));
    owner.Begin(cmd, inv.options, files,
                [cmd, files, finish = std::move(finish)](const CommandResult& r) {
                    ControlAnswer answer = Answer(r.exitCode, r.out, ErrorText(cmd, r.err));
                    answer.files = files->TakeSaved();
                    finish(answer);
                });
}

ControlAnswer ServeRequest(const ControlRequest& request, const ServeContext& context,
                           IServeOwner& owner) {
    ControlAnswer answer;
    ServeRequest(request, context, owner, [&answer](const ControlAnswer& a) { answer = a; });
    return answer;
}

} // namespace steprig
