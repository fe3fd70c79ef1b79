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

} // namespace

struct ControlServer::Connection : IControlReply {
    std::unique_ptr<IControlChannel> channel;
    State state = State::kReading;
    std::string in;
    std::string out;
    std::size_t sent = 0;
    double lastInMs = 0;
    double lastOutMs = 0;
    // The request could not be framed: the connection ends after the answer.
    bool closeAfter = false;
    // A request in parts: those read so far, the next one awaited.
    bool continued = false;
    ControlRequest pending;
    // Requests it may still serve in this Service(); when none, a request
    // it has sent waits for the next, which is due at once.
    int turnLeft = 0;
    unsigned long pass = 0; // the Service() the turn belongs to
    bool readDue = false;
    bool clientGone = false;
    // The handler has returned and the request goes on.
    bool deferred = false;
    ControlServer* server = nullptr;

    void Defer() override { deferred = true; }
    void Finish(const ControlAnswer& answer) override {
        if (!deferred)
            return;
        deferred = false;
        server->Answer(*this, answer);
        if (server->m_listener)
            server->m_listener->Rewatch();
    }

    void Span(int actuator, int from, int to) override { Put(SpanLine(actuator, from, to)); }
    void Progress(int actuator, int position) override { Put(ProgressLine(actuator, position)); }

    // Sent at once as far as the connection takes it, so the client sees
    // each chunk as it ends.
    void Put(const std::string& line) {
        if (clientGone)
            return;
        out += line;
        server->Flush(*this);
    }
};

ControlServer::ControlServer(ControlHandler handler) : m_handler(std::move(handler)) {}

ControlServer::~ControlServer() {
    CloseNow();
}

bool ControlServer::Open(const std::string& program) {
    const EndpointResult endpoint = DefaultEndpoint(program, true);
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
    m_foreign = result.foreign;
    // An owner woken by the old listener is woken by the new one.
    if (m_listener && m_wake)
        m_listener->WakeBy(m_wake);
    return m_listener != nullptr;
}

void ControlServer::Service() {
    // A pass inside a pass would change the list it walks.
    if (!m_listener || m_serving)
        return;
    m_serving = true;
    AcceptWaiting();
    // No connection is added or removed until the pass has ended.
    for (const auto& connection : m_connections)
        Serve(*connection);
    RemoveGone();
    m_serving = false;
    if (m_closeLater)
        CloseNow();
    else if (m_listener)
        m_listener->Rewatch();
}

void ControlServer::Wait(int ms) {
    if (!m_listener)
        return;
    // A deadline, or connections left in the backlog, end the wait early:
    // neither wakes the listener.
    const double due = DueInMs();
    if (due >= 0 && due < ms)
        ms = static_cast<int>(due + 0.999);
    m_listener->Wait(ms);
}

int ControlServer::WakeDescriptor() const {
    return m_listener ? m_listener->WakeDescriptor() : -1;
}

bool ControlServer::WakeBy(std::function<void()> wake) {
    m_wake = std::move(wake);
    return m_listener && m_listener->WakeBy(m_wake);
}

double ControlServer::DueInMs() const {
    if (!m_listener)
        return -1;
    const double now = NowMs();
    double due = -1;
    const auto at = [&](double whenMs) {
        const double in = std::max(0.0, whenMs - now);
        due = due < 0 ? in : std::min(due, in);
    };
    if (m_backlogLeft && (m_connections.size() < kMaxConnections ||
                          std::any_of(m_connections.begin(), m_connections.end(),
                                      [](const auto& c) { return Evictable(*c); })))
        at(now);
    for (const auto& c : m_connections) {
        if (c->state == State::kReading && c->readDue)
            at(now);
        else if (c->state == State::kReading)
            at(c->lastInMs + (c->in.empty() && !c->continued ? m_idleMs : m_deadlineMs));
        else if (c->state == State::kRunning)
            at(c->lastOutMs + kAliveAfterMs);
        else if (c->state == State::kWriting)
            at(c->lastOutMs + m_writeDeadlineMs);
    }
    return due;
}

void ControlServer::Close() {
    if (m_serving)
        m_closeLater = true;
    else
        CloseNow();
}

void ControlServer::AcceptWaiting() {
    // Each Service() begins here: every connection's turn is new.
    ++m_pass;
    m_backlogLeft = false;
    for (std::size_t taken = 0; taken < kAcceptPerPass; ++taken) {
        // Room is made only for a connection that is there: a full house
        // with none to close leaves the rest in the backlog.
        if (m_connections.size() >= kMaxConnections &&
            std::none_of(m_connections.begin(), m_connections.end(),
                         [](const auto& c) { return Evictable(*c); })) {
            m_backlogLeft = true;
            return;
        }
        auto channel = m_listener->Accept();
        if (!channel)
            return;
        auto connection = std::make_shared<Connection>();
        connection->channel = std::move(channel);
        connection->lastInMs = connection->lastOutMs = NowMs();
        connection->server = this;
        connection->turnLeft = kRequestsPerTurn;
        connection->pass = m_pass;
        m_connections.push_back(connection);
        // Room is made after it has come: CloseIdlest() reads a request
        // that is there (a stop) before it closes a connection.
        if (m_connections.size() > kMaxConnections)
            CloseIdlest();
    }
    // More may wait: the owner comes back at once rather than stay here.
    m_backlogLeft = true;
}

bool ControlServer::Evictable(const Connection& connection) {
    return connection.state == State::kReading || connection.state == State::kWriting;
}

// Since when the connection has given nothing: no request bytes while it
// reads, no answer taken while it writes.
double ControlServer::QuietSinceMs(const Connection& connection) {
    return connection.state == State::kWriting ? connection.lastOutMs : connection.lastInMs;
}

bool ControlServer::CloseIdlest() {
    // The quietest is served once more before it goes: what came since its
    // last turn (a stop, say) is read and run, and makes it not so quiet.
    for (std::size_t tries = m_connections.size(); tries > 0; --tries) {
        std::shared_ptr<Connection> idlest;
        for (const auto& c : m_connections)
            if (Evictable(*c) && (!idlest || QuietSinceMs(*c) < QuietSinceMs(*idlest)))
                idlest = c;
        if (!idlest)
            return false;
        const State state = idlest->state;
        const double quiet = QuietSinceMs(*idlest);
        Serve(*idlest);
        if (idlest->state == State::kGone ||
            (idlest->state == state && QuietSinceMs(*idlest) == quiet)) {
            Drop(*idlest);
            RemoveGone();
            return true;
        }
    }
    return false;
}

void ControlServer::Serve(Connection& connection) {
    if (connection.pass != m_pass) {
        connection.pass = m_pass;
        connection.turnLeft = kRequestsPerTurn;
    }
    switch (connection.state) {
    case State::kReading:
        Read(connection);
        break;
    case State::kRunning:
        Stream(connection);
        break;
    case State::kWriting:
        Write(connection);
        break;
    case State::kGone:
        break;
    }
}

// What a receive may take: up to one byte past the longest request, so that
// a request too long is seen as such.
std::size_t ControlServer::RoomLeft(const Connection& connection) {
    return kMaxRequestBytes + 1 - std::min(connection.in.size(), kMaxRequestBytes);
}

void ControlServer::Read(Connection& connection) {
    const std::size_t room = RoomLeft(connection);
    const std::size_t before = connection.in.size();
    const bool open = connection.channel->Receive(connection.in, room);
    const double now = NowMs();
    if (connection.in.size() > before)
        connection.lastInMs = now;
    connection.readDue = false;
    for (;;) {
        if (connection.turnLeft <= 0 && !connection.in.empty()) {
            connection.readDue = true;
            return;
        }
        if (connection.in.empty() && !connection.continued) {
            if (!open || now - connection.lastInMs > m_idleMs)
                Drop(connection);
            return;
        }
        RequestParse parse = ParseRequest(connection.in, connection.continued);
        switch (parse.state) {
        case RequestParse::State::kBad:
            connection.continued = false;
            connection.pending = ControlRequest();
            connection.out = EncodeAnswer(BadRequestAnswer(parse.error));
            connection.sent = 0;
            connection.closeAfter = true;
            connection.in.clear();
            connection.state = State::kWriting;
            Write(connection);
            return;
        case RequestParse::State::kIncomplete:
            if (!open || now - connection.lastInMs > m_deadlineMs)
                Drop(connection);
            return;
        case RequestParse::State::kDone:
            break;
        }
        connection.in.erase(0, parse.used);
        ControlRequest& whole = connection.pending;
        if (!connection.continued) {
            whole = std::move(parse.request);
        } else {
            for (std::string& line : parse.request.lines)
                whole.lines.push_back(std::move(line));
            for (std::vector<int>& read : parse.request.positions)
                whole.positions.push_back(std::move(read));
        }
        connection.continued = parse.more;
        if (!parse.more) {
            const ControlRequest request = std::move(whole);
            whole = ControlRequest();
            --connection.turnLeft;
            Run(connection, request);
            return;
        }
        // The next part may be here already.
    }
}

void ControlServer::Run(Connection& connection, const ControlRequest& request) {
    connection.state = State::kRunning;
    connection.out = AnswerHeader();
    connection.sent = 0;
    Flush(connection);
    const ServeContext context{&connection};
    const ControlAnswer answer = m_handler(request, context);
    if (!connection.deferred)
        Answer(connection, answer);
}

void ControlServer::Answer(Connection& connection, const ControlAnswer& answer) {
    if (connection.clientGone) {
        Drop(connection);
        return;
    }
    connection.out += AnswerTail(answer);
    connection.state = State::kWriting;
    Write(connection);
}

void ControlServer::Stream(Connection& connection) {
    if (connection.clientGone)
        return;
    // Bytes the client sends meanwhile wait for the request's end; a closed
    // connection tells that the client has gone.
    const std::size_t room = RoomLeft(connection);
    const bool open = connection.channel->Receive(connection.in, room);
    if (open && Flush(connection) && NowMs() - connection.lastOutMs > kAliveAfterMs)
        connection.Put(AliveLine());
    if (!open)
        connection.clientGone = true;
}

bool ControlServer::Flush(Connection& connection) {
    if (connection.clientGone || !connection.channel)
        return false;
    while (connection.sent < connection.out.size()) {
        const long taken =
            connection.channel->Send(std::string_view(connection.out).substr(connection.sent));
        if (taken < 0) {
            if (connection.state == State::kRunning) {
                connection.clientGone = true;
            } else {
                Drop(connection);
            }
            return false;
        }
        if (taken == 0)
            break; // the rest on a later call
        connection.sent += static_cast<std::size_t>(taken);
        connection.lastOutMs = NowMs();
    }
    // What has gone out is forgotten, so a long stream stays small.
    if (connection.sent > 4096 || connection.sent == connection.out.size()) {
        connection.out.erase(0, connection.sent);
        connection.sent = 0;
    }
    return true;
}

void ControlServer::Write(Connection& connection) {
    // Bytes of a next request that come meanwhile are taken as they come:
    // their wake comes once, and no other may follow. Whether the client
    // has closed is seen once the answer has gone.
    const std::size_t room = RoomLeft(connection);
    if (connection.channel)
        connection.channel->Receive(connection.in, room);
    if (!Flush(connection))
        return;
    if (!connection.out.empty() || !connection.channel->Flushed()) {
        // A client that takes none of its answer for so long holds no slot.
        if (NowMs() - connection.lastOutMs > m_writeDeadlineMs)
            Drop(connection);
        return;
    }
    if (connection.closeAfter) {
        Drop(connection);
        return;
    }
    // Ready for the next request on the same connection, or its end.
    connection.state = State::kReading;
    connection.lastInMs = NowMs();
    Read(connection);
}

void ControlServer::Drop(Connection& connection) {
    connection.state = State::kGone;
    connection.channel.reset();
}

void ControlServer::RemoveGone() {
    m_connections.erase(std::remove_if(m_connections.begin(), m_connections.end(),
                                       [](const auto& c) { return c->state == State::kGone; }),
                        m_connections.end());
}

void ControlServer::CloseNow() {
    for (auto& connection : m_connections)
        if (connection->state == State::kWriting && connection->channel)
            Flush(*connection);
    m_connections.clear();
    m_listener.reset();
    m_closeLater = false;
}

} // namespace steprig
