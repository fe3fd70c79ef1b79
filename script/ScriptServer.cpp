#include "script/ScriptServer.h"

namespace steprig {

ScriptServer::ScriptServer(IServeOwner& owner, std::string kind)
    : m_owner(owner), m_kind(std::move(kind)),
      m_server([this](const ControlRequest& r, const ServeContext& c) { return Handle(r, c); }) {}

bool ScriptServer::Open(const std::string& program, const std::string& where) {
    return where.empty() ? m_server.Open(program) : m_server.OpenAt(where);
}

ControlAnswer ScriptServer::Handle(const ControlRequest& request, const ServeContext& context) {
    // Only an outer request moves; one served meanwhile is a status or a
    // stop, which streams nothing.
    if (!context.nested) {
        m_reply = context.reply;
        for (bool& told : m_spanTold)
            told = false;
    }
    ControlAnswer answer = ServeRequest(request, context, m_owner);
    answer.server = m_kind;
    answer.busy = context.nested || m_owner.Busy();
    if (!context.nested)
        m_reply = nullptr;
    return answer;
}

void ScriptServer::Chunk(int axis, int from, int to, int position) {
    if (!m_reply || axis < 0 || axis >= kActuators)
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
