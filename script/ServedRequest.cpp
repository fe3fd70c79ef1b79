/*
 * Carries out one served request against an IServeOwner and reports the outcome through a finish
 * callback. ServeRequest reads the request, refuses one that names another port or table, and
 * answers stop at once. It then checks Unavailable and Busy, runs whileBusy methods and quit
 * directly, and hands everything else to Begin, whose completion callback attaches the saved
 * files. ClientPositionFiles replaces disk access: reads take the positions the client sent, and
 * saves are collected as text for the answer. The returning overload captures the answer by
 * reference, so it needs the owner to finish within Begin.
 */
#include "script/ServedRequest.h"

#include "motion/PositionFile.h"
#include "script/Methods.h"
#include "script/Output.h"
#include "script/Request.h"
#include "script/Sequence.h"

#include <algorithm>
#include <filesystem>

namespace steprig {

namespace {

ControlAnswer Answer(int code, const std::string& out, const std::string& err) {
    ControlAnswer answer;
    answer.exitCode = code;
    answer.out = out;
    answer.err = err;
    return answer;
}

// One file whether or not a link or ".." leads to it.
std::filesystem::path Resolved(const std::string& folder, const std::string& name) {
    std::filesystem::path path(name);
    if (path.is_relative() && !folder.empty())
        path = std::filesystem::path(folder) / path;
    std::error_code ec;
    // If making the path canonical fails, the lexically normalized absolute path is used, so "."
    // and ".." still drop out of the comparison.
    path = std::filesystem::absolute(path, ec);
    const std::filesystem::path real = std::filesystem::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : real;
}

} // namespace

bool ClientPositionFiles::Save(const std::string&, const int pos[kActuators], std::string*) {
    m_saved.push_back(PositionText(pos));
    return true;
}

bool ClientPositionFiles::Read(const std::string&, int targets[kActuators], int* lines,
                               std::string* why) {
    // The file name is ignored: reads consume the client's lists in order, and once these run out
    // every further read fails.
    if (m_next >= m_read.size()) {
        *why = "Can't open file";
        return false;
    }
    const std::vector<int>& read = m_read[m_next++];
    // Extra values are dropped and missing ones leave later targets as they were; {5,6} sets
    // targets[0]=5 and targets[1]=6, with *lines=2.
    const std::size_t n = std::min<std::size_t>(read.size(), kActuators);
    for (std::size_t k = 0; k < n; ++k)
        targets[k] = read[k];
    *lines = static_cast<int>(n);
    return true;
}

std::string OtherRigProblem(const Options& options, const std::string& folder,
                            const ServedRig& rig) {
    // Port indices are zero-based, so index 2 reads "COM3".
    const auto com = [](int index) { return "COM" + std::to_string(index + 1); };
    // A negative portIndex means no port was given, and any held port is accepted.
    if (options.portIndex >= 0 && options.portIndex != rig.portIndex)
        return "--port " + std::to_string(options.portIndex + 1) + " names " +
               com(options.portIndex) + ", but this Steprig holds " + com(rig.portIndex);
    // The request's table is resolved against the client's folder and the rig's against the
    // server's working folder, so both sides are compared as absolute files.
    if (options.configGiven && Resolved(folder, options.config) != Resolved("", rig.config))
        return "--config " + Resolved(folder, options.config).string() +
               " is not the table this Steprig has read: " + Resolved("", rig.config).string();
    return "";
}

void ServeRequest(const ControlRequest& request, const ServeContext&, IServeOwner& owner,
                  std::function<void(const ControlAnswer&)> finish) {
    Invocation inv;
    std::string error;
    if (!ReadRequest(request, &inv, &error))
        return finish(Answer(kExitBadRequest, "", std::string(kProgram) + ": " + error + "\n"));
    const Method& method = *MethodOf(inv.command.verb);
    Command& cmd = inv.command;
    const std::string other = OtherRigProblem(inv.options, request.folder, owner.Serves());
    if (!other.empty())
        return finish(Answer(kExitBadRequest, "", ErrorText(cmd, other)));
    // Shared so that Begin's completion callback keeps the files alive until a deferred answer
    // collects the saved ones.
    auto files = std::make_shared<ClientPositionFiles>(request.positions);
    // Stop is handled before the Unavailable and Busy checks, so it is answered at any time. It
    // exits done even when nothing moves, with only a note on stderr.
    if (cmd.verb == Verb::Stop) {
        // Nothing moving is what a stop asks for: done, and said so.
        if (owner.StopMove())
            return finish(Answer(kExitDone, "", ""));
        return finish(Answer(kExitDone, "", ErrorText(cmd, "nothing moves")));
    }
    if (!owner.Unavailable().empty())
        return finish(Answer(kExitBusy, "", ErrorText(cmd, owner.Unavailable())));
    // These methods run synchronously through Execute, even while a move runs, but not while the
    // owner is unavailable.
    if (method.whileBusy) {
        const CommandResult r = owner.Execute(cmd, inv.options, *files);
        return finish(Answer(r.exitCode, r.out, ErrorText(cmd, r.err)));
    }
    if (owner.Busy())
        return finish(Answer(kExitBusy, "", ErrorText(cmd, "Steprig is busy.")));
    if (cmd.verb == Verb::Quit) {
        const CommandResult r = owner.Quit();
        return finish(Answer(r.exitCode, r.out, ErrorText(cmd, r.err)));
    }
    // Sequence errors already carry their "NAME:LINE: " prefix, so they are not wrapped in
    // ErrorText.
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
    // `answer` is set only if finish runs before this call returns; otherwise a default answer is
    // returned.
    ServeRequest(request, context, owner, [&answer](const ControlAnswer& a) { answer = a; });
    return answer;
}

} // namespace steprig
