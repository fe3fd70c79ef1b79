#include "cmd/HeadlessServer.h"

#include <algorithm>
#include <cmath>

namespace steprig {

namespace {

// The longest the loop sleeps with nothing due: it wakes at once for a
// client or an event of the engine, and this often to see an interrupt
// that came between two waits.
constexpr int kServeWaitMs = 500;
// While an interrupted request ends, the stop is asked again this often, as
// a stop the request's start forgot would be lost otherwise.
constexpr int kStoppingWaitMs = 20;

} // namespace

HeadlessServer::HeadlessServer(Rig& rig, MoveEngine& engine, ServingOperator& op, IClock& clock,
                               const RunSettings& defaults, std::function<bool()> interrupted)
    : m_rig(rig), m_engine(engine), m_op(op), m_clock(clock), m_defaults(defaults),
      m_interrupted(std::move(interrupted)), m_server(*this, kServedByServe) {
    m_op.Progress().Watch([this](int axis, int from, int to, int position) {
        m_server.Chunk(axis, from, to, position);
    });
    m_engine.WakeBy([this] { m_bell.Ring(); });
}

HeadlessServer::~HeadlessServer() {
    m_engine.WakeBy(nullptr);
    m_op.Progress().Watch(nullptr);
}

bool HeadlessServer::Open(const std::string& program, const std::string& where,
                          std::string* reason) {
    const bool ok = m_server.Open(program, where);
    if (!ok) {
        *reason = m_server.Reason();
        return false;
    }
    m_bEndpointRings = m_server.WakeBy([this] { m_bell.Ring(); });
    return true;
}

void HeadlessServer::Run() {
    for (;;) {
        const bool interrupted = m_interrupted();
        if (interrupted && Busy())
            m_rig.RequestStop();
        if ((interrupted || m_bQuit) && !Busy())
            break;
        Service();
        const double due = m_server.DueInMs();
        int ms = interrupted ? kStoppingWaitMs : kServeWaitMs;
        if (due >= 0)
            ms = std::min(ms, static_cast<int>(std::ceil(due)) + 1);
        if (!m_bQuit || Busy())
            Wait(ms);
    }
    // Answers still being written get their last try before the port closes.
    Service();
}

void HeadlessServer::Service() {
    m_engine.TakeEvents();
    m_server.Service();
}

void HeadlessServer::Wait(int ms) {
    m_bell.Wait(ms, m_bEndpointRings ? -1 : m_server.WakeDescriptor());
}

bool HeadlessServer::StopMove() {
    if (!Busy())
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

RunSettings HeadlessServer::SettingsFor(const Options& options) const {
    RunSettings s = m_defaults;
    // The port is the one held; --config names a table this server has not
    // read, so the table loaded at start stays.
    if (options.speed >= 0)
        s.speed = options.speed;
    s.json = options.json;
    s.acceptPositions = options.acceptPositions;
    s.estimate = options.estimate;
    return s;
}

// A status while a request runs reads the rig as the engine last told it.
CommandResult HeadlessServer::Execute(const Command& cmd, const Options& options,
                                      IPositionFiles& files) {
    RunSettings s = SettingsFor(options);
    s.files = &files;
    CommandRunner runner(m_rig, m_op, m_clock, s,
                         [this] { return m_bStopAsked || m_interrupted(); });
    runner.ShowPositionsFrom(&m_op.Progress());
    if (Busy())
        runner.StatusFrom(&m_engine.Shown());
    return runner.Execute(cmd);
}

void HeadlessServer::Begin(const Command& cmd, const Options& options,
                           std::shared_ptr<IPositionFiles> files,
                           std::function<void(const CommandResult&)> done) {
    RunSettings s = SettingsFor(options);
    s.files = files.get();
    m_bStopAsked = false;
    auto result = std::make_shared<CommandResult>();
    m_engine.Start(
        [this, cmd, s, files, result] {
            CommandRunner runner(m_rig, m_op, m_clock, s,
                                 [this] { return m_bStopAsked || m_interrupted(); });
            *result = runner.Execute(cmd);
        },
        [result, done = std::move(done)] { done(*result); });
}

} // namespace steprig
