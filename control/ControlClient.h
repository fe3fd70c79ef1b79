// The client side of the endpoint, for steprig-cmd: one request, one answer.
// Finding no endpoint is quick, so the caller can run on its own instead;
// the answer itself may take as long as the move it asked for.
#pragma once

#include "control/Wire.h"

#include <functional>
#include <string>

namespace steprig {

struct ControlCall {
    enum class Result {
        kAnswered,   // answer holds what the server said
        kNoEndpoint, // nothing serves: the caller may run on its own
        kFailed,     // something serves but the call failed: reason says why
    };
    Result result = Result::kNoEndpoint;
    ControlAnswer answer;
    std::string reason;
};

// How long a connection may take to be accepted by the system; the answer
// has no deadline.
constexpr int kConnectTimeoutMs = 1000;
// How often whileWaiting runs while the answer is awaited.
constexpr int kWaitSliceMs = 100;

// Sends request to this user's endpoint and waits for the answer, calling
// whileWaiting (when set) every kWaitSliceMs meanwhile, e.g. to send a stop
// on Ctrl+C.
ControlCall CallEndpoint(const ControlRequest& request,
                         const std::function<void()>& whileWaiting = {});
// The same at a given folder (Linux) or pipe name (Windows).
ControlCall CallEndpointAt(const std::string& where, const ControlRequest& request,
                           const std::function<void()>& whileWaiting = {});

} // namespace steprig
