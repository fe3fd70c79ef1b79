#include "control/ControlClient.h"

#include "control/Channel.h"
#include "control/ClientChannel.h"

namespace steprig {
namespace {

ControlCall Failed(const std::string& reason) {
    ControlCall call;
    call.result = ControlCall::Result::kFailed;
    call.reason = reason;
    return call;
}

} // namespace

ControlCall CallEndpoint(const ControlRequest& request, const std::function<void()>& whileWaiting) {
    const EndpointResult endpoint = DefaultEndpoint(false);
    if (!endpoint.ok) {
        ControlCall call;
        call.reason = endpoint.reason;
        return call;
    }
    return CallEndpointAt(endpoint.where, request, whileWaiting);
}

ControlCall CallEndpointAt(const std::string& where, const ControlRequest& request,
                           const std::function<void()>& whileWaiting) {
    ConnectResult connection = ConnectTo(where, kConnectTimeoutMs);
    if (!connection.channel) {
        if (!connection.absent)
            return Failed(connection.reason);
        ControlCall call;
        call.reason = connection.reason;
        return call;
    }
    std::string reason;
    if (!connection.channel->SendAll(EncodeRequest(request), reason))
        return Failed("cannot send to the running Steprig: " + reason);
    std::string bytes;
    for (;;) {
        const auto wait = connection.channel->Receive(bytes, kWaitSliceMs, reason);
        if (wait == IClientChannel::Wait::kError)
            return Failed("the running Steprig's answer broke off: " + reason);
        if (wait == IClientChannel::Wait::kEnd)
            break;
        if (bytes.size() > kMaxAnswerBytes)
            return Failed("the running Steprig's answer is too long");
        if (wait == IClientChannel::Wait::kNothingYet && whileWaiting)
            whileWaiting();
    }
    ControlCall call;
    if (bytes.empty())
        return Failed("the running Steprig closed the connection without an answer");
    if (!ParseAnswer(bytes, call.answer, reason))
        return Failed(reason);
    call.result = ControlCall::Result::kAnswered;
    return call;
}

} // namespace steprig
