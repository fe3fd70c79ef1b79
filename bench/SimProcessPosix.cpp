#include "bench/SimProcess.h"

#include "link/PortNames.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace steprig::bench {

struct SimProcess::Process {
    pid_t pid = -1;
};

SimProcess::SimProcess(const std::string& simPath, const std::string& extraArgs)
    : m_process(std::make_unique<Process>()) {
    pid_t& pid = m_process->pid;
    const std::string link = "/tmp/steprig-bench-" + std::to_string(getpid());
    std::vector<std::string> args = {simPath, "--link", link, "--quiet"};
    std::istringstream extra(extraArgs);
    for (std::string a; extra >> a;)
        args.push_back(a);

    int out[2];
    if (pipe(out) != 0)
        return;
    pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    // The simulator prints its pty path once it serves.
    char c;
    bool gotLine = false;
    while (read(out[0], &c, 1) == 1) {
        if (c == '\n') {
            gotLine = true;
            break;
        }
    }
    close(out[0]);
    if (!gotLine) {
        std::fprintf(stderr, "bench: %s did not start\n", simPath.c_str());
        waitpid(pid, nullptr, 0);
        pid = -1;
        return;
    }
    steprig::SetPortDevice(0, link);
}

SimProcess::~SimProcess() {
    if (m_process->pid > 0) {
        kill(m_process->pid, SIGTERM);
        waitpid(m_process->pid, nullptr, 0);
    }
}

bool SimProcess::Running() const {
    return m_process->pid > 0;
}

int SimProcess::PortIndex() const {
    return 0;
}

double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

} // namespace steprig::bench
