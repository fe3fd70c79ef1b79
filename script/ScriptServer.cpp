#include "script/ScriptServer.h"

#include <memory>

namespace steprig {

ScriptServer::ScriptServer(IServeOwner& owner, std::string kind)
    : m_owner(owner), m_kind(std::move(kind)),
      m_server([this](const ControlRequest& r, const ServeContext& c) { return Handle(r, c); }) {}

bool ScriptServer::Open(const std::string& program, const std::string& where) {
    m_open = where.empty() ? m_server.Open(program) : m_server.OpenAt(where);
    return m_open;
}

ScriptServer::~ScriptServer() {
    m_open = false;
}

ControlAnswer ScriptServer::Handle(const ControlRequest& request, const ServeContext& context) {
    // Only a request that may move streams the move's progress; one served
    // while the engine runs it is a status or a stop, which streams nothing.
    const bool first = !m_reply;
    if (first) {
        m_reply = context.reply;
        for (bool& told : m_spanTold)
            told = false;
    }
    // Whether the answer came before ServeRequest returned, and what it was.
    struct Pending {
        bool inHandler = true;
        bool answered = false;
        ControlAnswer answer;
    };
    auto pending = std::make_shared<Pending>();
    IControlReply* reply = context.reply;
    ServeRequest(request, context, m_owner, [this, pending, reply](const ControlAnswer& a) {
        ControlAnswer answer = a;
        answer.server = m_kind;
        // A request answered at once says whether its server is busy; the
        // end of a deferred one comes as the server becomes free.
        answer.busy = pending->inHandler && m_owner.Busy();
        if (pending->inHandler) {
            pending->answered = true;
            pending->answer = std::move(answer);
            return;
        }
        // The engine has ended the request: the client hears the end.
        if (m_reply == reply)
            m_reply = nullptr;
        if (m_open)
            reply->Finish(answer);
    });
    pending->inHandler = false;
    if (pending->answered) {
        if (first)
            m_reply = nullptr;
        return pending->answer;
    }
    reply->Defer();
    return {};
}

void ScriptServer::Close() {
    // A deferred answer's connection goes with the endpoint.
    m_open = false;
    m_reply = nullptr;
    m_server.Close();
}

void ScriptServer::Chunk(int axis, int from, int to, int position) {
    if (!m_reply || !IsActuatorIndex(axis))
        return;
    if (!m_spanTold[axis] || m_spanFrom[axis] != from || m_spanTo[axis] != to) {
        m_spanTold[axis] = true;
        m_spanFrom[axis] = from;
        m_spanTo[axis] = to;
        m_reply->Span(axis + 1, from, to);
    }
    m_reply->Progress(axis + 1, position);
}

} // namespace steprig
