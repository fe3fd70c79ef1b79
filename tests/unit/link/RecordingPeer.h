// A stand-in controller on the master of a test pty: a thread that records
// every byte the link sends and answers status queries from a script. Its
// decoder is its own, so a mistake in the link's byte table shows here.
#pragma once

#include "Pty.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace steprig::test {

// An entry of PeerScript::answers that leaves the query unanswered.
constexpr int kSilent = -1;

struct PeerScript {
    // The answers to the status queries, in order ...
    std::vector<int> answers;
    // ... and the one given to every query after them.
    int thereafter = 0;
    // Closes the line on receiving this status query (1-based) instead of
    // answering it; 0 = never.
    int hangUpAtQuery = 0;
    // Closes the line on receiving this step command (1-based); 0 = never.
    int hangUpAtStep = 0;
    // Each step command makes the next busyAfterStep queries answer busy (1)
    // whatever the answers above say, as a motor that still runs.
    int busyAfterStep = 0;
    // A stray byte sent with every answer, in the same write: before the
    // answer, or after it when strayAfter is set; -1 = none.
    int stray = -1;
    bool strayAfter = false;
};

// What the peer had last answered when a step command arrived.
constexpr int kNoQueryYet = -2;

class RecordingPeer {
public:
    explicit RecordingPeer(PeerScript script = {});
    ~RecordingPeer();

    int PortIndex() const { return m_pty.PortIndex(); }
    // Every byte received so far, once at least `atLeast` have arrived or
    // a second of real time has passed.
    std::vector<unsigned char> Received(size_t atLeast = 0);
    // Received() once the peer has found the line empty after this call, for
    // checks that nothing more came.
    std::vector<unsigned char> Settled();
    void Forget();
    int Queries() const { return m_queries; }
    // For each step command, the answer to the status query before it
    // (kSilent when unanswered, kNoQueryYet for none).
    std::vector<int> AnswersBeforeSteps();
    // Waits (real time, at most a second) until the script has hung up.
    bool WaitHungUp();

private:
    void Run();
    void Take(unsigned char b);
    void OnStatusQuery();
    void OnStepCommand();
    void CloseLine();

    Pty m_pty;
    PeerScript m_script;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_queries{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<unsigned char> m_bytes;
    bool m_hungUp = false;
    int m_nEmptyReads = 0; // reads that found nothing on the line
    // Decoder state: 0 = address next, 1 = command next, 2 = argument next.
    int m_state = 0;
    int m_steps = 0;
    bool m_stepArgument = false;
    int m_busyLeft = 0;
    int m_lastAnswer = kNoQueryYet;
    std::vector<int> m_answersBeforeSteps;
};

} // namespace steprig::test
