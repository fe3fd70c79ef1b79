/*
 * Runs steprig-cmd as a child process inside a scratch folder of its own. The constructor lays out
 * the work, config, state and runtime folders. Start launches the simulator and writes the default
 * rig's settings so that COM1 points at the simulator's link. Run and RunAndInterrupt launch the
 * program with the XDG variables from Environment, send its output and error output to out.txt and
 * err.txt, and Collect reads both back with the exit status. JsonSteps pulls the "steps" numbers
 * out of a --json answer.
 */
#include "CmdSession.h"

#include "ChildProcess.h"
#include "SimLog.h"

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

namespace steprig::e2e {

// The path strings are initialised from m_folder, so m_folder must stay declared before them.
CmdSession::CmdSession(const std::string& config)
    : m_work(m_folder.Folder("work")), m_configHome(m_folder.Folder("config")),
      m_stateHome(m_folder.Folder("state")), m_runtime(m_folder.Folder("runtime")) {
    WriteFile(m_work + "/config.txt", config);
    // The XDG base directory rules want the runtime folder to be readable by its owner only, and
    // the folder as created may carry other permission bits.
    chmod(m_runtime.c_str(), 0700);
}

EnvChanges CmdSession::Environment() const {
    EnvChanges env = m_env;
    env.insert({{"XDG_CONFIG_HOME", m_configHome},
                {"XDG_STATE_HOME", m_stateHome},
                {"XDG_RUNTIME_DIR", m_runtime}});
    return env;
}

bool CmdSession::Start(const std::vector<std::string>& options) {
    // "--quiet" always comes first, and the caller's options follow it.
    std::vector<std::string> all = {"--quiet"};
    all.insert(all.end(), options.begin(), options.end());
    if (!m_sim.Start(m_folder.Folder("sim"), all))
        return false;
    // The default rig "Steprig" gets COM1 mapped to the simulator; other rigs need MapRig or their
    // own settings file.
    MapRig("Steprig", m_sim.Link());
    return true;
}

void CmdSession::MapRig(const std::string& rig, const std::string& link) {
    // The file lands at the same path that SettingsFile(rig) returns, because m_configHome is the
    // scratch folder's "config". It stores port 0 and speed 100, and maps COM1 to `link` in
    // [Ports].
    WriteFile(m_folder.Path("config/Local AppWizard-Generated Applications/" + rig + ".conf"),
              "[Device%20setup]\nport=0\nspeed=100\n\n[Ports]\nCOM1=" + link + "\n");
}

CmdResult CmdSession::Collect(int status) {
    CmdResult r;
    r.status = status;
    r.out = ReadFile(m_folder.Path("out.txt"));
    r.err = ReadFile(m_folder.Path("err.txt"));
    return r;
}

namespace {

// The program path comes first as argv[0], and the caller's arguments follow.
std::vector<std::string> Argv(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {STEPRIG_CMD_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

} // namespace

CmdResult CmdSession::Run(const std::vector<std::string>& args, int timeoutMs) {
    test::ChildProcess p;
    // Both files are emptied before every run, so Collect never returns an earlier run's output.
    WriteFile(m_folder.Path("out.txt"), "");
    WriteFile(m_folder.Path("err.txt"), "");
    if (!p.Start(Argv(args), Environment(), m_work, m_folder.Path("out.txt"),
                 m_folder.Path("err.txt")))
        return {};
    return Collect(p.Wait(timeoutMs));
}

CmdResult CmdSession::RunAndInterrupt(const std::vector<std::string>& args, int afterSteps,
                                      bool whenQuiet) {
    test::ChildProcess p;
    WriteFile(m_folder.Path("out.txt"), "");
    WriteFile(m_folder.Path("err.txt"), "");
    if (!p.Start(Argv(args), Environment(), m_work, m_folder.Path("out.txt"),
                 m_folder.Path("err.txt")))
        return {};
    // The polling is bounded at 30 s, so a program that never sends enough steps is still
    // interrupted.
    const double end = NowMs() + 30000;
    while (p.Running() && NowMs() < end) {
        int total = 0;
        // The absolute step counts are summed over all actuators. For example, steps {120, -90, 0,
        // 0} give a total of 210, so movement in either direction counts toward afterSteps.
        for (const int s : StepsSent(m_sim.Received()).steps)
            total += s < 0 ? -s : s;
        if (total >= afterSteps)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // With whenQuiet, the wait for the line to come to rest (up to 10 s) happens before the
    // signal.
    if (whenQuiet)
        WaitQuiet(m_sim, 10000);
    // SIGINT is sent even when the deadline passed or the program has already ended.
    kill(p.Pid(), SIGINT);
    return Collect(p.Wait(30000));
}

std::vector<int> JsonSteps(const std::string& json) {
    std::vector<int> steps;
    for (std::size_t at = json.find("\"steps\":"); at != std::string::npos;
         at = json.find("\"steps\":", at + 1))
        steps.push_back(std::atoi(json.c_str() + at + 8));
    return steps;
}

} // namespace steprig::e2e
