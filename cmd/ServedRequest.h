// One request from a script, carried out by the Steprig that serves it (the
// window or "steprig-cmd serve"): the rules both share. Status and stop are
// taken at any time; everything else only while the owner is free, and runs
// as the command would on its own, with the same output and exit code.
#pragma once

#include "cmd/Command.h"
#include "cmd/CommandRunner.h"
#include "control/ControlServer.h"

namespace steprig {

constexpr int kExitBusy = 5;

// What a request needs from the Steprig serving it.
class IServeOwner {
public:
    virtual ~IServeOwner() = default;
    // True while the owner takes no new request: a move of its own runs, or
    // the operator is being asked something.
    virtual bool Busy() const = 0;
    // Ends the move in flight after its chunk; false when nothing moves.
    virtual bool StopMove() = 0;
    // Answers "quit".
    virtual CommandResult Quit() = 0;
    // Carries out `cmd` (a sequence read already) with `options`; relative
    // file names lie in `folder`.
    virtual CommandResult Execute(const Command& cmd, const Options& options,
                                  const std::string& folder) = 0;
};

// Reads the request as its command line, applies the rules above and says
// what the client prints and exits with.
ControlAnswer ServeRequest(const ControlRequest& request, const ServeContext& context,
                           IServeOwner& owner);

} // namespace steprig
