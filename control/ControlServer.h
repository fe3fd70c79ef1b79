// The endpoint a running Steprig offers its user's scripts. It never blocks
// its owner: the owner calls Service() from its event loop and from the wait
// hook that runs during a move (IClock::Idle), and each call does only what
// needs no waiting: accept, read, answer, write.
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

// How long a connection may take to deliver its whole request before it is
// dropped, so that silent clients do not hold slots.
constexpr double kRequestDeadlineMs = 10000;
// Connections served at once; more are turned away at once.
constexpr std::size_t kMaxConnections = 16;

struct ServeContext {
    // True when Service() was called from inside another request's handler
    // (a move in progress): only what ServedWhileBusy() names may run, the
    // rest gets BusyAnswer().
    bool nested = false;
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

    // Serves at this user's endpoint. False, with Reason(), when another
    // Steprig serves there already or the endpoint's folder is unsafe; the
    // owner then runs without serving.
    bool Open();
    // Serves at a given folder (Linux) or pipe name (Windows).
    bool OpenAt(const std::string& where);
    bool Serving() const { return m_listener != nullptr; }
    const std::string& Reason() const { return m_reason; }

    // Does what can be done without waiting. Safe to call from inside a
    // handler; the connection whose handler runs is left alone meanwhile.
    void Service();
    // Stops serving; answers still unsent get one last try. Called from
    // inside a handler (quit), it takes effect when that handler returns.
    void Close();

    // How long a connection may take to deliver its whole request.
    void SetRequestDeadline(double ms) { m_deadlineMs = ms; }

    // Connections open now, of any state.
    std::size_t Connections() const { return m_connections.size(); }

private:
    enum class State { kReading, kRunning, kWriting, kGone };
    struct Connection {
        std::unique_ptr<IControlChannel> channel;
        State state = State::kReading;
        std::string in;
        std::string out;
        std::size_t sent = 0;
        double openedMs = 0;
    };

    void AcceptWaiting();
    void Serve(Connection& connection);
    void Read(Connection& connection);
    void Write(Connection& connection);
    void CloseNow();

    ControlHandler m_handler;
    std::unique_ptr<IControlListener> m_listener;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::string m_reason;
    int m_depth = 0;   // Service() calls on the stack
    int m_running = 0; // handlers on the stack
    bool m_closeLater = false;
    double m_deadlineMs = kRequestDeadlineMs;
};

} // namespace steprig
