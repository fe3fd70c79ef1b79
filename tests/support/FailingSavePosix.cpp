/*
 * Lowers the soft file size limit to four bytes while the object lives. The destructor puts back
 * the saved limit and SIGXFSZ handler.
 */
#include "FailingSave.h"

#include <csignal>
#include <sys/resource.h>

namespace steprig::test {

struct FailingSave::State {
    rlimit old{};
    void (*oldHandler)(int) = nullptr;
};

FailingSave::FailingSave(const std::string&) : m_state(std::make_unique<State>()) {
    getrlimit(RLIMIT_FSIZE, &m_state->old);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the test
    // process.
    m_state->oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lower = m_state->old;
    lower.rlim_cur = 4;
    setrlimit(RLIMIT_FSIZE, &lower);
}

FailingSave::~FailingSave() {
    setrlimit(RLIMIT_FSIZE, &m_state->old);
    std::signal(SIGXFSZ, m_state->oldHandler);
}

} // namespace steprig::test
