/*
 * Turns one control request into the answer its client prints and exits with. The request is first
 * read as a command line, then checked against the owner's state before anything runs. Stop and
 * status are handled at once, while every other verb first needs a free owner outside a nested
 * context. For run, the sequence file is read here, relative to the request's folder, so that the
 * owner's Execute receives lines that are already parsed.
 */
#include "cmd/ServedRequest.h"

#include "cmd/FilePlace.h"
#include "cmd/Output.h"
#include "cmd/Request.h"
#include "cmd/Sequence.h"
#include "files/FileReplace.h"

#include <cerrno>
#include <cstring>

namespace steprig {

namespace {

ControlAnswer Answer(int code, const std::string& out, const std::string& err) {
    return ControlAnswer{code, out, err};
}

// A sequence named relative to the script's folder; its messages name the
// file as the script wrote it, as they do when steprig-cmd runs it alone.
bool LoadSequenceIn(const std::string& folder, const std::string& file,
                    std::vector<SequenceLine>* lines, std::string* error) {
    // The file is looked for in the script's folder, but the message below names it as the script
    // wrote it, without that folder.
    std::FILE* f = OpenFileForReading(FileInFolder(folder, file));
    if (!f) {
        *error = file + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    // `file` is passed as the name, so parse errors read "FILE:LINE: ...", as they do when the
    // sequence runs alone.
    const bool ok = ParseSequence(file, f, lines, error);
    // The file is closed whether or not parsing succeeded.
    std::fclose(f);
    return ok;
}

} // namespace

ControlAnswer ServeRequest(const ControlRequest& request, const ServeContext& context,
                           IServeOwner& owner) {
    Invocation inv;
    std::string error;
    if (!ReadRequest(request, &inv, &error))
        return Answer(kExitBadRequest, "", UsageErrorText(error));
    // Help and version only print text, so as requests they are refused with a usage error.
    if (inv.options.help || inv.options.version)
        return Answer(kExitBadRequest, "", UsageErrorText("--help and --version are not requests"));
    Command& cmd = inv.command;
    // Stop and status are settled before the busy check, so they still work while a move runs or
    // the operator is being asked something.
    switch (cmd.verb) {
    case Verb::Stop:
        if (owner.StopMove())
            return Answer(kExitDone, "", "");
        return Answer(kExitBadRequest, "", ErrorText(cmd, "nothing moves"));
    case Verb::Status: {
        const CommandResult r = owner.Execute(cmd, inv.options, request.folder);
        return Answer(r.exitCode, r.out, ErrorText(cmd, r.err));
    }
    default:
        break;
    }
    // A nested context counts as busy too, so from here on every verb is refused until the owner
    // is free.
    if (context.nested || owner.Busy())
        return Answer(kExitBusy, "", ErrorText(cmd, "Steprig is busy."));
    if (cmd.verb == Verb::Quit) {
        const CommandResult r = owner.Quit();
        return Answer(r.exitCode, r.out, ErrorText(cmd, r.err));
    }
    if (cmd.verb == Verb::Serve)
        return Answer(kExitBadRequest, "", ErrorText(cmd, "a running Steprig serves already"));
    // A failed read is a bad request; the error already names the file and line, so only the line
    // end is added.
    if (cmd.verb == Verb::Run && !LoadSequenceIn(request.folder, cmd.file, &cmd.lines, &error))
        return Answer(kExitBadRequest, "", error + "\n");
    const CommandResult r = owner.Execute(cmd, inv.options, request.folder);
    return Answer(r.exitCode, r.out, ErrorText(cmd, r.err));
}

} // namespace steprig
