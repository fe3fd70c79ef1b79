/*
 * Forwards to one test::SimRunner made by Start. Every accessor falls back to an empty value, or
 * -1 from Stop, before Start, so the destructor can call Stop on a session never started.
 */
#include "SimSession.h"

#include <csignal>

namespace steprig::e2e {

bool SimSession::Start(const std::string& folder, const std::vector<std::string>& options) {
    // The runner is kept even when its Start failed, so any second Start returns false.
    if (m_runner)
        return false;
    m_runner = std::make_unique<test::SimRunner>(folder);
    return m_runner->Start(options);
}

int SimSession::Stop() {
    return m_runner ? m_runner->Stop(SIGTERM) : -1;
}

bool SimSession::Running() {
    return m_runner && m_runner->Running();
}

const std::string& SimSession::Link() const {
    // The static lets the returned reference outlive the call.
    static const std::string none;
    return m_runner ? m_runner->Link() : none;
}

std::map<std::string, std::string> SimSession::State() const {
    return m_runner ? m_runner->State() : std::map<std::string, std::string>();
}

std::string SimSession::Output() const {
    // Standard output comes first, then errors.
    return m_runner ? m_runner->Output() + m_runner->Errors() : std::string();
}

Bytes SimSession::LogBytes(const char* direction) const {
    return m_runner ? test::LogBytes(m_runner->Log(), direction) : Bytes();
}

} // namespace steprig::e2e
