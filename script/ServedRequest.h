// One request from a script, carried out by the Steprig that serves it (the
// window or "steprig-cmd serve"): the rules both share. Status and stop are
// taken at any time; everything else only while the owner is free, and runs
// as the command would on its own, with the same output and exit code. The
// files a request names are the client's: it sends a sequence's lines and
// the positions it read, and writes the position files the answer carries.
#pragma once

#include "control/ControlServer.h"
#include "script/Command.h"
#include "script/CommandRunner.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace steprig {

// The port and table a Steprig serves with; `config` is relative to the
// server's working folder or absolute.
struct ServedRig {
    int portIndex = 0;
    std::string config;
};

// What a request needs from the Steprig serving it.
class IServeOwner {
public:
    virtual ~IServeOwner() = default;
    // True while the owner takes no new request: a move of its own runs, or
    // the operator is being asked something.
    virtual bool Busy() const = 0;
    // Why the owner answers no request at all, not even a status, or empty
    // when it answers: the window while it asks its start question, before
    // its positions are read.
    virtual std::string Unavailable() const { return ""; }
    // The port it holds and the table it has read: a request naming others
    // is refused, as it cannot be carried out here.
    virtual ServedRig Serves() const = 0;
    // Ends the move in flight after its chunk; false when nothing moves.
    virtual bool StopMove() = 0;
    // Answers "quit".
    virtual CommandResult Quit() = 0;
    // Carries out `cmd` (a sequence read already) with `options`; save and
    // read go through `files`.
    virtual CommandResult Execute(const Command& cmd, const Options& options,
                                  IPositionFiles& files) = 0;
    // Begins `cmd` as Execute would and calls `done` with its result once
    // it has ended: later, from the owner's own loop, where a request runs
    // on the engine; at once where the owner carries it out in this call.
    virtual void Begin(const Command& cmd, const Options& options,
                       std::shared_ptr<IPositionFiles> files,
                       std::function<void(const CommandResult&)> done) {
        done(Execute(cmd, options, *files));
    }
};

// The position files of a served request: read ones come from the request
// in order, saved ones go into the answer in order.
class ClientPositionFiles : public IPositionFiles {
public:
    explicit ClientPositionFiles(std::vector<std::vector<int>> read) : m_read(std::move(read)) {}
    bool Save(const std::string& file, const int pos[kActuators], std::string* why) override;
    bool Read(const std::string& file, int targets[kActuators], int* lines,
              std::string* why) override;
    // The saved files' bytes, in order.
    std::vector<std::string> TakeSaved() { return std::move(m_saved); }

private:
    const std::vector<std::vector<int>> m_read;
    std::size_t m_next = 0;
    std::vector<std::string> m_saved;
};

// Why a request whose options name `options.portIndex` and
// `options.config` (relative to `folder`) cannot be served by `rig`; empty
// when it can.
std::string OtherRigProblem(const Options& options, const std::string& folder,
                            const ServedRig& rig);

// Reads the request by the method table, applies the rules above and
// calls `finish` with what the client prints and exits with: before it
// returns, or once the owner reports the end of a request it has begun.
void ServeRequest(const ControlRequest& request, const ServeContext& context, IServeOwner& owner,
                  std::function<void(const ControlAnswer&)> finish);
// The same for an owner that ends each request within Begin.
ControlAnswer ServeRequest(const ControlRequest& request, const ServeContext& context,
                           IServeOwner& owner);

} // namespace steprig
