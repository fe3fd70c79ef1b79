// "steprig-cmd serve": a rig held connected without a window, carrying out
// this user's scripts one at a time until "quit" or an interrupt. Each
// request that talks to the controller runs on the engine; the serve loop
// meanwhile serves status and stop and streams the move's progress.
#pragma once

#include "rig/Doorbell.h"
#include "rig/MoveEngine.h"
#include "rig/Rig.h"
#include "script/CommandRunner.h"
#include "script/ScriptServer.h"
#include "script/ServingOperator.h"

#include <atomic>
#include <functional>
#include <string>

namespace steprig {

class HeadlessServer : public IServeOwner {
public:
    // `rig` was made with engine.Operator(), `op` is the engine's front
    // operator. `defaults` gives the port and speed a request does not
    // name; `interrupted` tells when the program is asked to end.
    HeadlessServer(Rig& rig, MoveEngine& engine, ServingOperator& op, IClock& clock,
                   const RunSettings& defaults, std::function<bool()> interrupted);
    // The engine is free by then: Run has waited for its end.
    ~HeadlessServer() override;
    HeadlessServer(const HeadlessServer&) = delete;
    HeadlessServer& operator=(const HeadlessServer&) = delete;

    // Takes this user's endpoint of `program` (or the one at `where` when
    // not empty). False with the reason when another Steprig serves already.
    bool Open(const std::string& program, const std::string& where, std::string* reason);
    // Serves until "quit" or an interrupt; an interrupt while a request
    // runs stops it, and the loop ends once it has ended.
    void Run();
    // A "quit" has been answered.
    bool Quitting() const { return m_bQuit; }

    bool Busy() const override { return m_engine.Busy(); }
    bool StopMove() override;
    ServedRig Serves() const override { return {m_defaults.portIndex, m_config}; }
    // Called before Run with the table the rig has read.
    void ServesTable(std::string config) { m_config = std::move(config); }
    CommandResult Quit() override;
    CommandResult Execute(const Command& cmd, const Options& options,
                          IPositionFiles& files) override;
    void Begin(const Command& cmd, const Options& options, std::shared_ptr<IPositionFiles> files,
               std::function<void(const CommandResult&)> done) override;

private:
    RunSettings SettingsFor(const Options& options) const;
    // One pass: what the endpoint and the engine have for this loop.
    void Service();
    // Sleeps until the endpoint or the engine has something, at most `ms`.
    void Wait(int ms);

    Rig& m_rig;
    MoveEngine& m_engine;
    ServingOperator& m_op;
    IClock& m_clock;
    RunSettings m_defaults;
    std::function<bool()> m_interrupted;
    std::string m_config = "config.txt";
    ScriptServer m_server;
    Doorbell m_bell;
    // The endpoint rings the bell where it has no descriptor to wait on.
    bool m_bEndpointRings = false;
    bool m_bQuit = false;
    // A stop has been asked for the request that runs; read by its runner.
    std::atomic<bool> m_bStopAsked{false};
};

} // namespace steprig
