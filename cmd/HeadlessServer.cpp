#include "cmd/HeadlessServer.h"

namespace steprig {

HeadlessServer::HeadlessServer(Rig& rig, ServingOperator& op, IClock& clock,
                               const RunSettings& defaults, std::function<bool()> interrupted)
    : m_rig(rig), m_op(op), m_clock(clock), m_defaults(defaults),
      m_interrupted(std::move(interrupted)),
      m_server([this](const ControlRequest& r, const ServeContext& c) {
          return ServeRequest(r, c, *this);
      }) {}

bool HeadlessServer::Open(const std::string& where, std::string* reason) {
    const bool ok = where.empty() ? m_server.Open() : m_server.OpenAt(where);
    if (!ok)
        *reason = m_server.Reason();
    return ok;
}

bool HeadlessServer::StopMove() {
    if (m_nRunning == 0)
        return false;
    m_bStopAsked = true;
    m_rig.m_link.RequestStop();
    return true;
}

CommandResult HeadlessServer::Quit() {
    m_bQuit = true;
    m_server.Close();
    return {};
}

CommandResult HeadlessServer::Execute(const Command& cmd, const Options& options,
                                      const std::string& folder) {
    RunSettings s = m_defaults;
    // The port is the one held; --config names a table this server has not
    // read, so the table loaded at start stays.
    if (options.speed >= 0)
        s.speed = options.speed;
    s.json = options.json;
    s.acceptPositions = options.acceptPositions;
    s.folder = folder;
    CommandRunner runner(m_rig, m_op, m_clock, s,
                         [this] { return m_bStopAsked || m_interrupted(); });
    runner.ShowPositionsFrom(&m_op.Progress());
    if (cmd.verb == Verb::Status)
        return runner.Execute(cmd);
    m_bStopAsked = false;
    ++m_nRunning;
    CommandResult r = runner.Execute(cmd);
    --m_nRunning;
    return r;
}

} // namespace steprig
