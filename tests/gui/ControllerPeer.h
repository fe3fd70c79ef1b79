// The controller's end of a test pseudo-terminal: a thread that records the
// bytes the window sends and answers status queries with 0, or not at all
// once told to fall silent. Decodes the bytes into moves with a table of
// its own, independent of the link's.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace steprig::test {

// One move as the controller saw it: the actuator and its signed step count.
struct SeenMove {
    int axis;
    int steps;
    bool operator==(const SeenMove& o) const { return axis == o.axis && steps == o.steps; }
};

class ControllerPeer {
public:
    ControllerPeer();
    ~ControllerPeer();
    ControllerPeer(const ControllerPeer&) = delete;
    ControllerPeer& operator=(const ControllerPeer&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }
    // Stops answering status queries from now on.
    void FallSilent() { m_silent = true; }

    // Every byte the port has written so far, once the peer has taken them
    // all.
    std::vector<unsigned char> Bytes();
    // Bytes() as "40 52 C0 D2".
    std::string Hex();
    // The moves in Bytes(): one per motor selection, with the steps of the
    // step commands that followed it.
    std::vector<SeenMove> Moves();
    void Forget();

private:
    void Settle();
    void Run();
    void Take(unsigned char b);

    int m_master = -1;
    int m_slave = -1; // held open so that the line stays up between sessions
    std::string m_slavePath;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_silent{false};
    std::atomic<unsigned long> m_passes{0}; // reader passes ended
    std::mutex m_mutex;
    std::vector<unsigned char> m_bytes;
    int m_pending = 0; // bytes still due to the command being read
    unsigned char m_command = 0;
    std::thread m_thread;
};

} // namespace steprig::test
