// The request loop both serving Steprigs share (the window and "steprig-cmd
// serve"): the endpoint, the rules of ServeRequest and the move's progress
// streamed to the client whose request moves. The owner calls Service()
// from its loop (the window also from every wait of a move it runs itself);
// a request the owner runs on the engine is answered when it ends.
#pragma once

#include "control/ControlServer.h"
#include "script/ServedRequest.h"

#include <string>

namespace steprig {

// Who serves, as every answer says it.
constexpr char kServedByWindow[] = "window";
constexpr char kServedByServe[] = "serve";

class ScriptServer {
public:
    // `kind` says who serves in every answer: kServedByWindow or
    // kServedByServe.
    ScriptServer(IServeOwner& owner, std::string kind);
    ~ScriptServer();
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    // Serves at the endpoint of `program`, or at `where` when not empty.
    // False with Reason() when it cannot.
    bool Open(const std::string& program, const std::string& where = "");
    const std::string& Reason() const { return m_server.Reason(); }
    bool Serving() const { return m_server.Serving(); }
    bool HeldByAnotherUser() const { return m_server.HeldByAnotherUser(); }

    void Service() { m_server.Service(); }
    void Wait(int ms) { m_server.Wait(ms); }
    int WakeDescriptor() const { return m_server.WakeDescriptor(); }
    bool WakeBy(std::function<void()> wake) { return m_server.WakeBy(std::move(wake)); }
    double DueInMs() const { return m_server.DueInMs(); }
    void Close();
    std::size_t Connections() const { return m_server.Connections(); }

    // Called after each chunk of a move (a MoveProgress watcher): the client
    // of the request that moves hears where the actuator stands.
    void Chunk(int axis, int from, int to, int position);

private:
    ControlAnswer Handle(const ControlRequest& request, const ServeContext& context);

    IServeOwner& m_owner;
    std::string m_kind;
    ControlServer m_server;
    // The reply of the request that may move; null between requests.
    IControlReply* m_reply = nullptr;
    // Serving: a deferred answer's connection is still there to finish.
    bool m_open = false;
    // The span last told for each actuator.
    bool m_spanTold[kActuators] = {};
    int m_spanFrom[kActuators] = {};
    int m_spanTo[kActuators] = {};
};

} // namespace steprig
