#include "control/ControlServer.h"

#include "control/Channel.h"

#include <algorithm>
#include <chrono>

namespace steprig {
namespace {

double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Reads in pieces no larger than what a request may still grow by.
constexpr std::size_t kReadPiece = 1024;

} // namespace

ControlServer::ControlServer(ControlHandler handler) : m_handler(std::move(handler)) {}

ControlServer::~ControlServer() {
    CloseNow();
}

bool ControlServer::Open() {
    const EndpointResult endpoint = DefaultEndpoint(true);
    if (!endpoint.ok) {
        m_reason = endpoint.reason;
        return false;
    }
    return OpenAt(endpoint.where);
}

bool ControlServer::OpenAt(const std::string& where) {
    CloseNow();
    ListenResult result = Listen(where);
    m_listener = std::move(result.listener);
    m_reason = m_listener ? std::string() : result.reason;
    return m_listener != nullptr;
}

void ControlServer::Service() {
    if (!m_listener)
        return;
    ++m_depth;
    AcceptWaiting();
    // By index and through stable pointers: a nested call may add
    // connections, and only the outermost call removes any.
    for (std::size_t k = 0; k < m_connections.size(); ++k)
        Serve(*m_connections[k]);
    --m_depth;
    if (m_depth > 0)
        return;
    m_connections.erase(std::remove_if(m_connections.begin(), m_connections.end(),
                                       [](const auto& c) { return c->state == State::kGone; }),
                        m_connections.end());
    if (m_closeLater)
        CloseNow();
}

void ControlServer::Close() {
    if (m_depth > 0 || m_running > 0)
        m_closeLater = true;
    else
        CloseNow();
}

void ControlServer::AcceptWaiting() {
    while (auto channel = m_listener->Accept()) {
        if (m_connections.size() >= kMaxConnections)
            continue; // dropped: the client sees the connection close
        auto connection = std::make_unique<Connection>();
        connection->channel = std::move(channel);
        connection->openedMs = NowMs();
        m_connections.push_back(std::move(connection));
    }
}

void ControlServer::Serve(Connection& connection) {
    if (connection.state == State::kReading)
        Read(connection);
    if (connection.state == State::kWriting)
        Write(connection);
    // Closed at once, also inside a nested call, so the client sees the end
    // of its answer; the entry itself goes in the outermost call.
    if (connection.state == State::kGone)
        connection.channel.reset();
}

void ControlServer::Read(Connection& connection) {
    const std::size_t room =
        kMaxRequestBytes + 1 - std::min(connection.in.size(), kMaxRequestBytes);
    const bool open = connection.channel->Receive(connection.in, std::min(room, kReadPiece));
    const RequestParse parse = ParseRequest(connection.in);
    if (parse.state == RequestParse::State::kBad) {
        connection.out = EncodeAnswer(BadRequestAnswer(parse.error));
        connection.state = State::kWriting;
        return;
    }
    if (parse.state == RequestParse::State::kIncomplete) {
        if (!open || NowMs() - connection.openedMs > m_deadlineMs)
            connection.state = State::kGone;
        return;
    }
    // The handler may call Service() again (a move's wait hook): this
    // connection stays in kRunning meanwhile so that call passes it by.
    connection.state = State::kRunning;
    ++m_running;
    const ServeContext context{m_running > 1};
    ControlAnswer answer = m_handler(parse.request, context);
    --m_running;
    connection.out = EncodeAnswer(answer);
    connection.state = State::kWriting;
}

void ControlServer::Write(Connection& connection) {
    while (connection.sent < connection.out.size()) {
        const long taken =
            connection.channel->Send(std::string_view(connection.out).substr(connection.sent));
        if (taken < 0) {
            connection.state = State::kGone; // the client went away
            return;
        }
        if (taken == 0)
            return; // the rest on a later call
        connection.sent += static_cast<std::size_t>(taken);
    }
    if (connection.channel->Flushed())
        connection.state = State::kGone;
}

void ControlServer::CloseNow() {
    for (auto& connection : m_connections)
        if (connection->state == State::kWriting && connection->channel)
            Write(*connection);
    m_connections.clear();
    m_listener.reset();
    m_closeLater = false;
}

} // namespace steprig
