// The client side of the endpoint, for steprig-cmd: a connection that
// carries one request after another. Finding no endpoint is quick, so the
// caller can run on its own instead; an answer may take as long as the move
// it asked for, but never a silence longer than kSilenceLimitMs: a running
// request's server says "alive" meanwhile.
#pragma once

#include "control/Wire.h"

#include <functional>
#include <memory>
#include <string>

namespace steprig {

class IClientChannel;

struct ControlCall {
    enum class Result {
        kAnswered,   // answer holds what the server said
        kNoEndpoint, // nothing serves: the caller may run on its own
        kBusy,       // this user's server takes no more connections now
        kTooLarge,   // a line of the request is longer than a part; not sent
        kGaveUp,     // the caller's giveUp said so before the answer came
        kFailed,     // something serves but the call failed: reason says why
    };
    Result result = Result::kNoEndpoint;
    ControlAnswer answer;
    std::string reason;
    // kFailed before the server can have run the request: it closed the
    // connection before the request had reached it whole (a crowded server
    // makes room so), or, for a stop or a status, before a byte of the
    // answer came. Calling again is safe.
    bool untaken = false;
};

// A request the server closed on before it could run (ControlCall's
// untaken) is sent again, a few times, after a growing pause: a crowded
// server makes room by closing its quietest connection, which a slow client
// may be.
constexpr int kUntakenAttempts = 5;
constexpr int kUntakenPauseMs = 20;
// Sleeps before attempt `attempt` (0 the first, which does not wait).
void PauseBeforeAttempt(int attempt);

// How long a connection may take to be accepted by the system.
constexpr int kConnectTimeoutMs = 1000;
// How long an answer may stay silent before the server is taken for dead.
constexpr int kSilenceLimitMs = 10000;
// How often whileWaiting runs while the answer is awaited.
constexpr int kWaitSliceMs = 100;

// "The running Steprig does not answer."
extern const char kNoAnswer[];

struct CallHooks {
    // Runs every kWaitSliceMs while the answer is awaited, e.g. to send a
    // stop on Ctrl+C.
    std::function<void()> whileWaiting;
    // Each span, progress and alive line as it arrives.
    std::function<void(const AnswerReader::Event&)> onEvent;
    // Checked with whileWaiting: true ends the call without its answer.
    std::function<bool()> giveUp;
    // The silence that counts as no answer.
    int silenceLimitMs = kSilenceLimitMs;
    // How long each wait for bytes lasts before whileWaiting runs.
    int sliceMs = kWaitSliceMs;
};

class ControlConnection {
public:
    ~ControlConnection();
    ControlConnection(ControlConnection&&) noexcept;

    // Connects to the endpoint at a folder (Linux) or pipe name (Windows).
    // Null with the outcome in *failure (kNoEndpoint, kBusy, kFailed) when
    // it cannot.
    static std::unique_ptr<ControlConnection> Open(const std::string& where, ControlCall* failure);

    // Sends the request and reads its answer. After kAnswered the
    // connection takes the next request.
    ControlCall Call(const ControlRequest& request, const CallHooks& hooks = {});

private:
    explicit ControlConnection(std::unique_ptr<IClientChannel> channel);
    std::unique_ptr<IClientChannel> m_channel;
    std::string m_rest; // bytes read past the last answer
};

// The place of this user's endpoint of `program`; false with the reason.
bool EndpointOf(const std::string& program, std::string* where, std::string* reason);

// One request on a connection of its own, to this user's endpoint of
// `program`, or at `where`.
ControlCall CallEndpoint(const std::string& program, const ControlRequest& request,
                         const CallHooks& hooks = {});
ControlCall CallEndpointAt(const std::string& where, const ControlRequest& request,
                           const CallHooks& hooks = {});

} // namespace steprig
