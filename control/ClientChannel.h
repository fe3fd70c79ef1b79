// What the client needs of each platform: a connection to the endpoint
// that checks who serves it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace steprig {

class IClientChannel {
public:
    virtual ~IClientChannel() = default;
    // Writes all of bytes; false with the reason when it cannot.
    virtual bool SendAll(std::string_view bytes, std::string& reason) = 0;
    enum class Wait { kData, kNothingYet, kEnd, kError };
    // Waits up to ms for bytes and appends them.
    virtual Wait Receive(std::string& into, int ms, std::string& reason) = 0;
};

struct ConnectResult {
    std::unique_ptr<IClientChannel> channel;
    bool absent = false; // no endpoint there (or none that accepts)
    bool busy = false;   // the endpoint's server takes no more connections now
    std::string reason;
};

ConnectResult ConnectTo(const std::string& where, int timeoutMs);

} // namespace steprig
