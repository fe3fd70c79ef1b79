/*
 * Opens a connection through the platform's ConnectTo, sends a request in encoded parts and reads
 * its answer with an AnswerReader, passing streamed events to the caller's hooks. One connection
 * can carry several calls because bytes read past one answer are kept for the next. CallEndpointAt
 * opens a new connection for each attempt and repeats a call only when it comes back untaken,
 * pausing longer before each retry.
 */
#include "control/ControlClient.h"

#include "control/Channel.h"
#include "control/ClientChannel.h"

#include <chrono>
#include <thread>
#include <vector>

namespace steprig {

namespace {

ControlCall Outcome(ControlCall::Result result, const std::string& reason) {
    ControlCall call;
    call.result = result;
    call.reason = reason;
    return call;
}

double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

const char kNoAnswer[] = "The running Steprig does not answer.";

ControlConnection::ControlConnection(std::unique_ptr<IClientChannel> channel)
    : m_channel(std::move(channel)) {}

ControlConnection::~ControlConnection() = default;
ControlConnection::ControlConnection(ControlConnection&&) noexcept = default;

std::unique_ptr<ControlConnection> ControlConnection::Open(const std::string& where,
                                                           ControlCall* failure) {
    // An absent endpoint is reported before a busy one, and anything else without a channel counts
    // as a plain failure.
    ConnectResult connection = ConnectTo(where, kConnectTimeoutMs);
    if (connection.channel)
        return std::unique_ptr<ControlConnection>(
            new ControlConnection(std::move(connection.channel)));
    *failure = Outcome(connection.absent ? ControlCall::Result::kNoEndpoint
                       : connection.busy ? ControlCall::Result::kBusy
                                         : ControlCall::Result::kFailed,
                       connection.reason);
    return nullptr;
}

ControlCall ControlConnection::Call(const ControlRequest& request, const CallHooks& hooks) {
    std::vector<std::string> parts;
    // A request that cannot be encoded is refused before any byte is sent, so the server never
    // sees a partial request.
    if (!EncodeRequestParts(request, parts))
        return Outcome(ControlCall::Result::kTooLarge, "a line of the request is longer than " +
                                                           std::to_string(kMaxRequestBytes / 1024) +
                                                           " KB");
    std::string reason;
    for (const std::string& part : parts)
        if (!m_channel->SendAll(part, reason)) {
            ControlCall failed = Outcome(ControlCall::Result::kFailed,
                                         "cannot send to the running Steprig: " + reason);
            // The server cannot have run a request it did not receive whole, so any request may be
            // sent again after this.
            failed.untaken = true;
            return failed;
        }
    // A stop or a status run twice does no harm: a connection closed on them
    // before any answer is called again.
    const bool repeatable = request.method == "stop" || request.method == "status";
    // Leftover bytes from the previous answer count as heard, so a break after them makes the call
    // not untaken.
    bool heard = !m_rest.empty();
    AnswerReader reader;
    std::string received;
    // The leftovers are parsed first, before anything new is received, and m_rest stays empty
    // until this answer ends.
    received.swap(m_rest);
    // Silence is measured from the start of the call and restarts each time bytes arrive.
    double heardMs = NowMs();
    for (;;) {
        if (!received.empty()) {
            heard = true;
            heardMs = NowMs();
            const AnswerReader::State state = reader.Take(received);
            received.clear();
            if (hooks.onEvent)
                for (const AnswerReader::Event& e : reader.TakeEvents())
                    hooks.onEvent(e);
            if (state == AnswerReader::State::kBad)
                return Outcome(ControlCall::Result::kFailed, reader.Error());
            if (state == AnswerReader::State::kDone) {
                // Bytes that follow the end of this answer belong to a later one and are kept for
                // the next Call.
                m_rest = reader.Rest();
                ControlCall call;
                call.result = ControlCall::Result::kAnswered;
                call.answer = reader.Answer();
                return call;
            }
        }
        const auto wait = m_channel->Receive(received, hooks.sliceMs, reason);
        if (wait == IClientChannel::Wait::kError || wait == IClientChannel::Wait::kEnd) {
            ControlCall failed =
                Outcome(ControlCall::Result::kFailed,
                        wait == IClientChannel::Wait::kError
                            ? "the running Steprig's answer broke off: " + reason
                            : "the running Steprig closed the connection before its answer ended");
            // A request that is not repeatable, or one whose answer had started, may already have
            // run, so it is never marked safe to send again.
            failed.untaken = repeatable && !heard;
            return failed;
        }
        // Silence is checked only after an empty wait. With the defaults, about 10000 ms without a
        // byte, roughly a hundred 100 ms waits, ends the call.
        if (wait == IClientChannel::Wait::kNothingYet && NowMs() - heardMs > hooks.silenceLimitMs)
            return Outcome(ControlCall::Result::kFailed, kNoAnswer);
        // Also while progress streams, so that a Ctrl+C is never held up.
        if (hooks.whileWaiting)
            hooks.whileWaiting();
        // giveUp is asked after whileWaiting in each pass, so a stop sent by whileWaiting goes out
        // before the call is abandoned.
        if (hooks.giveUp && hooks.giveUp())
            return Outcome(ControlCall::Result::kGaveUp, "");
    }
}

void PauseBeforeAttempt(int attempt) {
    // The pause grows with the attempt number: 20, 40, 60 and 80 ms before attempts 1 to 4, or 200
    // ms in all across five attempts.
    if (attempt > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(kUntakenPauseMs * attempt));
}

bool EndpointOf(const std::string& program, std::string* where, std::string* reason) {
    const EndpointResult endpoint = DefaultEndpoint(program, false);
    if (!endpoint.ok) {
        *reason = endpoint.reason;
        return false;
    }
    *where = endpoint.where;
    return true;
}

ControlCall CallEndpoint(const std::string& program, const ControlRequest& request,
                         const CallHooks& hooks) {
    std::string where;
    std::string reason;
    if (!EndpointOf(program, &where, &reason))
        return Outcome(ControlCall::Result::kNoEndpoint, reason);
    return CallEndpointAt(where, request, hooks);
}

ControlCall CallEndpointAt(const std::string& where, const ControlRequest& request,
                           const CallHooks& hooks) {
    ControlCall call;
    // Each attempt opens a new connection. A failure to open, whether busy or no endpoint, is
    // returned at once and not retried.
    for (int attempt = 0; attempt < kUntakenAttempts; ++attempt) {
        PauseBeforeAttempt(attempt);
        auto connection = ControlConnection::Open(where, &call);
        if (!connection)
            return call;
        call = connection->Call(request, hooks);
        if (!call.untaken)
            return call;
    }
    // All attempts came back untaken, and the last failure is returned with untaken still set.
    return call;
}

} // namespace steprig
