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

#include <string>
#include <vector>

namespace steprig {

constexpr int kExitBusy = 5;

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
    // Ends the move in flight after its chunk; false when nothing moves.
    virtual bool StopMove() = 0;
    // Answers "quit".
    virtual CommandResult Quit() = 0;
    // Carries out `cmd` (a sequence read already) with `options`; save and
    // read go through `files`.
    virtual CommandResult Execute(const Command& cmd, const Options& options,
                                  IPositionFiles& files) = 0;
};

// The position files of a served request: read ones come from the request
// in order, saved ones go into the answer in order.
class ClientPositionFiles : public IPositionFiles {
public:
    explicit ClientPositionFiles(const std::vector<std::vector<int>>& read) : m_read(read) {}
    bool Save(const std::string& file, const int pos[kActuators], std::string* why) override;
    bool Read(const std::string& file, int targets[kActuators], int* lines) override;
    // The saved files' bytes, in order.
    std::vector<std::string> TakeSaved() { return std::move(m_saved); }

private:
    const std::vector<std::vector<int>>& m_read;
    std::size_t m_next = 0;
    std::vector<std::string> m_saved;
};

// Reads the request as its command line, applies the rules above and says
// what the client prints and exits with.
ControlAnswer ServeRequest(const ControlRequest& request, const ServeContext& context,
                           IServeOwner& owner);

} // namespace steprig
