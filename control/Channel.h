// What the server needs of each platform: a listener that hands out the
// connections of its own user, and a connection that reads and writes
// without ever waiting. The policy on top (framing, bounds, the busy rule)
// is shared; only these are built per platform.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace steprig {

// Connections the system holds for the server beyond those it serves: more
// clients wait there instead of being turned away.
constexpr int kMaxListenBacklog = 128;

class IControlChannel {
public:
    virtual ~IControlChannel() = default;
    // Appends what has arrived, at most max bytes, without waiting. False
    // when the peer has closed or the connection failed.
    virtual bool Receive(std::string& into, std::size_t max) = 0;
    // Takes as many of the bytes as it can without waiting and returns how
    // many; -1 when the peer has gone.
    virtual long Send(std::string_view bytes) = 0;
    // True once every byte taken by Send has left.
    virtual bool Flushed() { return true; }
};

class IControlListener {
public:
    virtual ~IControlListener() = default;
    // The next waiting connection of this user, or null when none waits.
    // Another user's connections are refused here and never returned.
    virtual std::unique_ptr<IControlChannel> Accept() = 0;
    // Waits up to ms for something new on the endpoint: a connection, bytes
    // or a hang-up on one, room to write on one.
    virtual void Wait(int ms) = 0;
    // A descriptor that turns readable when there is something new, for an
    // event loop to watch; -1 where the platform has none. Accept() clears it.
    virtual int WakeDescriptor() const { return -1; }
    // For an event loop where the platform has no such descriptor: calls
    // wake, from a thread of its own, once something is new, and not again
    // before the owner's next Rewatch(). False where it cannot.
    virtual bool WakeBy(std::function<void()> /*wake*/) { return false; }
    // The owner has looked at everything: the next new thing wakes it.
    virtual void Rewatch() {}
};

struct ListenResult {
    std::unique_ptr<IControlListener> listener; // null when not serving
    std::string reason;                         // why not, one line
    bool foreign = false;                       // another user holds the endpoint's name
};

// The reason when another user holds this user's endpoint (Windows: its
// pipe name or its mutex).
constexpr char kHeldByAnotherUser[] = "another user holds this user's endpoint";

// Opens the endpoint at where: a folder on Linux, a pipe name on Windows.
// A live endpoint there is left alone; a stale one is replaced.
ListenResult Listen(const std::string& where);

struct EndpointResult {
    bool ok = false;
    std::string where;  // when ok
    std::string reason; // when not
};

// This user's endpoint of `program`: on Linux the checked folder (created
// when absent and create is set), on Windows the pipe name carrying the
// program's name and the user's SID.
EndpointResult DefaultEndpoint(const std::string& program, bool create);

} // namespace steprig
