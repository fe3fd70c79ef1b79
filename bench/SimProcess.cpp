/*
 * Forks the simulator with its stdout on a pipe and waits for its first output line. On
 * destruction it terminates the child and reaps it.
 */
#include "bench/SimProcess.h"

#include <csignal>
#include <cstdio>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

SimProcess::SimProcess(const std::string& simPath, const std::string& link,
                       const std::string& extraArgs) {
    std::vector<std::string> args = {simPath, "--link", link, "--quiet"};
    std::istringstream extra(extraArgs);
    for (std::string a; extra >> a;)
        args.push_back(a);

    int out[2];
    if (pipe(out) != 0)
        return;
    m_pid = fork();
    // In the child, stdout becomes the pipe's write end. Exit code 127 marks an exec that failed.
    if (m_pid == 0) {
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
    // The parent closes its write end, so read reports end of file once the child's output closes.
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
    // With no line before end of file, the child is reaped and m_pid is set to -1, so the
    // destructor sends no signal.
    if (!gotLine) {
        std::fprintf(stderr, "bench: %s did not start\n", simPath.c_str());
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}

SimProcess::~SimProcess() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

} // namespace bench
