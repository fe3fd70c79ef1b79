// The endpoint a running Steprig offers its user's scripts. It never blocks
// its owner: the owner calls Service() from its event loop, never from
// inside a handler, and each call does only what needs no waiting: accept,
// read, answer, write. A handler may defer its answer to the owner's loop,
// where the move engine reports the request's end. A connection carries one
// request after another until the client closes it; a request's answer
// streams the move's progress while the owner carries it out.
#pragma once

#include "control/Wire.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace steprig {

class IControlChannel;
class IControlListener;

// Silence allowed inside a half-sent request before the connection is
// dropped, so that slow or silent clients do not hold slots.
constexpr double kRequestDeadlineMs = 10000;
// Silence allowed between two requests of one connection.
constexpr double kIdleLimitMs = 60000;
// Time a client may leave its answer untaken before the connection is
// dropped, so that a client that sends and never reads holds no slot.
constexpr double kWriteDeadlineMs = 10000;
// Connections served at once. One more waiting is taken and its request
// read first; then room is made by closing the connection quiet longest
// (silent between requests, or not taking its answer); while none can be
// closed, the rest wait in the system's backlog.
constexpr std::size_t kMaxConnections = 64;
// Connections taken from the backlog in one Service(): a full backlog's
// worth, so that a client connecting in a loop keeps no other out of it
// for long, and cannot keep the owner (and a move's waits) in the pass.
constexpr std::size_t kAcceptPerPass = 128;
// Requests one connection has served in one Service(): a client that
// pipelines many holds the owner no longer than this many; the rest are
// due at once.
constexpr int kRequestsPerTurn = 4;
// An answer in progress says "alive" when nothing else went out this long.
constexpr double kAliveAfterMs = 2000;

// What a handler streams to its client while it runs.
class IControlReply {
public:
    virtual ~IControlReply() = default;
    // Actuator (1 ... 4) starts a move from `from` to `to`.
    virtual void Span(int actuator, int from, int to) = 0;
    // A chunk is done: the actuator has reached `position`.
    virtual void Progress(int actuator, int position) = 0;
    // Once the client has closed its connection, what is streamed is
    // dropped; the request itself runs on, as a script that went away
    // asked for it.

    // Called by the handler: its request goes on after it returns (what it
    // returns is not sent), and the connection streams until Finish.
    virtual void Defer() = 0;
    // Ends a deferred request with its answer; from the owner's loop, never
    // from inside Service().
    virtual void Finish(const ControlAnswer& answer) = 0;
};

struct ServeContext {
    IControlReply* reply = nullptr;
};

// Carries out one well-formed request and says how it went. Malformed
// requests never reach it.
using ControlHandler = std::function<ControlAnswer(const ControlRequest&, const ServeContext&)>;

class ControlServer {
public:
    explicit ControlServer(ControlHandler handler);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Serves at the endpoint of `program` for this user. False, with
    // Reason(), when another Steprig serves there already or the endpoint's
    // folder is unsafe; the owner then runs without serving.
    bool Open(const std::string& program);
    // Serves at a given folder (Linux) or pipe name (Windows).
    bool OpenAt(const std::string& where);
    bool Serving() const { return m_listener != nullptr; }
    const std::string& Reason() const { return m_reason; }
    // Not serving because another user holds this user's endpoint.
    bool HeldByAnotherUser() const { return m_foreign; }

    // Does what can be done without waiting. Called from the owner's loop;
    // a call from inside a handler does nothing.
    void Service();
    // Waits up to ms for a connection or bytes to arrive (or for room to
    // write), so an idle owner does not wake until there is work.
    void Wait(int ms);
    // A descriptor an event loop can watch instead: readable when there is
    // work; -1 where the platform has none (then call Service() often).
    int WakeDescriptor() const;
    // Where there is no descriptor: calls wake from another thread once
    // there is work, again after each Service(); false where it cannot.
    bool WakeBy(std::function<void()> wake);
    // Milliseconds until Service() has something to do that no wake
    // announces (a silent connection's deadline); -1 when nothing is due.
    // An owner that watches WakeDescriptor() looks again then, and not before.
    double DueInMs() const;
    // Stops serving; answers still unsent get one last try. Called from
    // inside a handler (quit), it takes effect when that handler returns.
    void Close();

    void SetRequestDeadline(double ms) { m_deadlineMs = ms; }
    void SetIdleLimit(double ms) { m_idleMs = ms; }
    void SetWriteDeadline(double ms) { m_writeDeadlineMs = ms; }

    // Connections open now, of any state.
    std::size_t Connections() const { return m_connections.size(); }

private:
    enum class State { kReading, kRunning, kWriting, kGone };
    struct Connection;

    void AcceptWaiting();
    bool CloseIdlest();
    static bool Evictable(const Connection& connection);
    static double QuietSinceMs(const Connection& connection);
    void Serve(Connection& connection);
    static std::size_t RoomLeft(const Connection& connection);
    void Read(Connection& connection);
    void Run(Connection& connection, const ControlRequest& request);
    void Answer(Connection& connection, const ControlAnswer& answer);
    void Stream(Connection& connection);
    bool Flush(Connection& connection);
    void Write(Connection& connection);
    void Drop(Connection& connection);
    void RemoveGone();
    void CloseNow();

    ControlHandler m_handler;
    std::function<void()> m_wake; // given to WakeBy
    std::unique_ptr<IControlListener> m_listener;
    std::vector<std::shared_ptr<Connection>> m_connections;
    std::string m_reason;
    bool m_foreign = false;
    bool m_serving = false; // inside Service(), where a handler may Close()
    bool m_closeLater = false;
    // Connections were left in the backlog for want of room.
    bool m_backlogLeft = false;
    unsigned long m_pass = 0; // Service() calls begun, for each connection's turn
    double m_deadlineMs = kRequestDeadlineMs;
    double m_idleMs = kIdleLimitMs;
    double m_writeDeadlineMs = kWriteDeadlineMs;
};

} // namespace steprig
