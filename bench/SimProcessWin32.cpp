/*
 * Starts the Linux simulator from the Windows build, with its link at the path of a claimed COM
 * port. Its shell writes its pid to a file, which is later used to stop it. The start counts as
 * running once the link path appears within 10 s. The destructor kills that pid, waits for the
 * path to vanish and removes the pid file.
 */
#include "bench/SimProcess.h"

#include "WineHost.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace steprig::bench {

using namespace steprig::test;

struct SimProcess::Process {
    CComClaim com;
    // Named after the link path, so each claimed port has its own pid file.
    std::string pidFile = com.LinkPath() + ".pid";
    bool running = false;
};

SimProcess::SimProcess(const std::string& simPath, const std::string& extraArgs)
    : m_process(std::make_unique<Process>()) {
    try {
        // The shell notes the pid for the end; timeout ends a simulator
        // whose benchmark died before it could.
        StartLinuxProgram("/bin/sh -c \"echo $$ >" + m_process->pidFile +
                          "; exec /usr/bin/timeout 600 " + simPath + " --link " +
                          m_process->com.LinkPath() + " --quiet " + extraArgs + " >/dev/null\"");
        m_process->running = AwaitUnixPath(m_process->com.LinkPath(), true, 10000);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
    }
    // A start that threw or timed out leaves running false, so the destructor does nothing.
    if (!m_process->running)
        std::fprintf(stderr, "bench: %s did not start\n", simPath.c_str());
}

SimProcess::~SimProcess() {
    if (!m_process->running)
        return;
    // The Linux shell writes the pid file, so it is read here through its DOS path.
    std::ifstream in(std::filesystem::path(DosPath(m_process->pidFile)));
    std::string pid;
    in >> pid;
    in.close();
    StartLinuxProgram("/bin/kill -TERM " + pid);
    AwaitUnixPath(m_process->com.LinkPath(), false, 10000);
    std::error_code error;
    std::filesystem::remove(DosPath(m_process->pidFile), error);
}

bool SimProcess::Running() const {
    return m_process->running;
}

int SimProcess::PortIndex() const {
    return m_process->com.PortIndex();
}

double CpuMs() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    auto ms = [](const FILETIME& t) {
        return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4;
    };
    return ms(kernel) + ms(user);
}

} // namespace steprig::bench
