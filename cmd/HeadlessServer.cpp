#include "cmd/HeadlessServer.h"

namespace steprig {

HeadlessServer::HeadlessServer(Rig& rig, ServingOperator& op, IClock& clock,
                               const RunSettings& defaults, std::function<bool()> interrupted)
    : m_rig(rig), m_op(op), m_clock(clock), m_defaults(defaults),
      m_interrupted(std::move(interrupted)), m_server(*this, kServedByServe) {
    m_op.Progress().Watch([this](int axis, int from, int to, int position) {
        m_server.Chunk(axis, from, to, position);
    });
}

bool HeadlessServer::Open(const std::string& program, const std::string& where,
                          std::string* reason) {
    const bool ok = m_server.Open(program, where);
    if (!ok)
        *reason = m_server.Reason();
    return ok;
}

bool HeadlessServer::StopMove() {
    if (m_nRunning == 0)
        return false;
    m_bStopAsked = true;
    m_rig.RequestStop();
    return true;
}

CommandResult HeadlessServer::Quit() {
    m_bQuit = true;
    m_server.Close();
    return {};
}

CommandResult HeadlessServer::Execute(const Command& cmd, const Options& options,
                                      IPositionFiles& files) {
    RunSettings s = m_defaults;
    // The port is the one held; --config names a table this server has not
    // read, so the table loaded at start stays.
    if (options.speed >= 0)
        s.speed = options.speed;
    s.json = options.json;
    s.acceptPositions = options.acceptPositions;
    s.files = &files;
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
