// steprig-cmd run as a separate program against a steprig-sim of its own:
// a working folder with config.txt, a settings file that maps COM1 to the
// simulator, and each call's exit status, output and error output.
#pragma once

#include "ScratchFolder.h"
#include "SimSession.h"

#include <string>
#include <vector>

namespace steprig::e2e {

struct CmdResult {
    int status = -1; // as ChildProcess::Wait
    std::string out;
    std::string err;
};

class CmdSession {
public:
    // Writes `config` as config.txt into the working folder.
    explicit CmdSession(const std::string& config);

    // Starts the simulator with `options` and maps COM1 to it.
    bool Start(const std::vector<std::string>& options = {});
    // Runs steprig-cmd with `args` to its end (bounded by timeoutMs).
    CmdResult Run(const std::vector<std::string>& args, int timeoutMs = 60000);
    // The same, with SIGINT sent once `afterSteps` steps have gone out (in
    // either direction) and, with `whenQuiet`, the line has come to rest.
    CmdResult RunAndInterrupt(const std::vector<std::string>& args, int afterSteps,
                              bool whenQuiet = false);

    SimSession& Sim() { return m_sim; }
    // The settings and the endpoint folder of every program started here:
    // its own, so that no other Steprig serves the calls.
    EnvChanges Environment() const;
    // One more variable for the programs started after.
    void SetEnv(const std::string& name, const std::string& value) { m_env[name] = value; }
    // The settings file of program (rig) `rig`.
    std::string SettingsFile(const std::string& rig) const {
        return m_configHome + "/Local AppWizard-Generated Applications/" + rig + ".conf";
    }
    const ScratchFolder& Folder() const { return m_folder; }
    // A file in the working folder.
    std::string WorkFile(const std::string& name) const { return m_work + "/" + name; }
    // The folder of the journal the calls share, or of rig `rig`'s.
    std::string JournalFolder(const std::string& rig = "Steprig") const {
        return m_stateHome + "/" + rig;
    }
    // Gives rig `rig` settings of its own: COM1 at `link`, speed 100.
    void MapRig(const std::string& rig, const std::string& link);

private:
    CmdResult Collect(int status);

    ScratchFolder m_folder;
    SimSession m_sim;
    std::string m_work;
    std::string m_configHome;
    // The journal's folder: the positions carry from one call to the next.
    std::string m_stateHome;
    std::string m_runtime;
    EnvChanges m_env;
};

// The "steps" of each actuator in a --json answer, in order.
std::vector<int> JsonSteps(const std::string& json);

} // namespace steprig::e2e
