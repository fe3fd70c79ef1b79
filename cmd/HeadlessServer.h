// "steprig-cmd serve": a rig held connected without a window, carrying out
// this user's scripts one at a time until "quit" or an interrupt.
#pragma once

#include "rig/Rig.h"
#include "script/CommandRunner.h"
#include "script/ScriptServer.h"
#include "script/ServingOperator.h"

#include <functional>
#include <string>

namespace steprig {

class HeadlessServer : public IServeOwner {
public:
    // `defaults` gives the port and speed a request does not name;
    // `interrupted` tells when the program is asked to end.
    HeadlessServer(Rig& rig, ServingOperator& op, IClock& clock, const RunSettings& defaults,
                   std::function<bool()> interrupted);

    // Takes this user's endpoint of `program` (or the one at `where` when
    // not empty). False with the reason when another Steprig serves already.
    bool Open(const std::string& program, const std::string& where, std::string* reason);
    // Carries out what has arrived; called from the loop and from every
    // wait of a move.
    void Service() { m_server.Service(); }
    // Sleeps until a client or its bytes arrive, at most ms.
    void Wait(int ms) { m_server.Wait(ms); }
    // A "quit" has been answered.
    bool Quitting() const { return m_bQuit; }

    bool Busy() const override { return false; }
    bool StopMove() override;
    CommandResult Quit() override;
    CommandResult Execute(const Command& cmd, const Options& options,
                          IPositionFiles& files) override;

private:
    Rig& m_rig;
    ServingOperator& m_op;
    IClock& m_clock;
    RunSettings m_defaults;
    std::function<bool()> m_interrupted;
    ScriptServer m_server;
    bool m_bQuit = false;
    // A request is being carried out, and a stop has been asked for it.
    int m_nRunning = 0;
    bool m_bStopAsked = false;
};

} // namespace steprig
