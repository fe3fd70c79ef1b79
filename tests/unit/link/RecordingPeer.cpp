/*
 * Runs a thread, started in the constructor, that reads the master, stores each byte under the
 * mutex and feeds it to a small decoder. The decoder answers status queries from the script and,
 * for each step command, records the answer that came before it. The test thread waits on the
 * condition variable for a byte count, for empty reads or for a hang-up, and each wait gives up
 * after kPatience. The destructor sets m_stop and joins, so the loop ends after its current read.
 */
#include "RecordingPeer.h"

#include <chrono>

namespace steprig::test {

namespace {

constexpr auto kPatience = std::chrono::seconds(1);

} // namespace

RecordingPeer::RecordingPeer(PeerScript script) : m_script(std::move(script)) {
    // All members are constructed before the body runs, so Run sees the script and pty ready.
    m_thread = std::thread([this] { Run(); });
}

RecordingPeer::~RecordingPeer() {
    m_stop = true;
    m_thread.join();
}

std::vector<unsigned char> RecordingPeer::Received(size_t atLeast) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // wait_for also returns on timeout, so a short vector comes back rather than an error.
    m_changed.wait_for(lock, kPatience, [&] { return m_bytes.size() >= atLeast; });
    return m_bytes;
}

// A fixed pause alone is not enough on a busy machine: the peer's thread may
// not have been scheduled to read what the port wrote. Two reads that found
// the line empty, the second begun after this call, show that everything
// written before it has been taken.
std::vector<unsigned char> RecordingPeer::Settled() {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::unique_lock<std::mutex> lock(m_mutex);
    const int from = m_nEmptyReads;
    m_changed.wait_for(lock, kPatience, [&] { return m_nEmptyReads >= from + 2; });
    return m_bytes;
}

void RecordingPeer::Forget() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bytes.clear();
    // The decoder state and the query and step counters are kept, so the script's indexes
    // continue.
    m_answersBeforeSteps.clear();
}

bool RecordingPeer::WaitHungUp() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, kPatience, [&] { return m_hungUp; });
}

void RecordingPeer::Run() {
    unsigned char buf[256];
    while (!m_stop && m_pty.IsOpen()) {
        const int n = m_pty.ReadSome(buf, sizeof buf, 5);
        if (n == 0) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_nEmptyReads;
            }
            m_changed.notify_all();
        }
        // IsOpen is checked per byte, so bytes after a hang-up in the same chunk are not decoded.
        for (int i = 0; i < n && m_pty.IsOpen(); ++i)
            Take(buf[i]);
    }
}

void RecordingPeer::Take(unsigned char b) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bytes.push_back(b);
    }
    m_changed.notify_all();
    const bool address = b == 0x40 || b == 0xC0;
    // The top bit is masked, so a command byte counts the same with or without it.
    const unsigned char command = b & 0x7F;
    switch (m_state) {
    case 1:
        if (command == 'V' || command == 's') {
            m_stepArgument = command == 's';
            m_state = 2;
            // Both commands take one argument byte, but only 's' makes that byte a step.
            return;
        }
        m_state = 0;
        if (command == 'S')
            OnStatusQuery();
        return;
    case 2:
        m_state = 0;
        if (m_stepArgument)
            OnStepCommand();
        return;
    default:
        // A byte that is not an address leaves the decoder waiting for one.
        m_state = address ? 1 : 0;
        return;
    }
}

void RecordingPeer::OnStepCommand() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answersBeforeSteps.push_back(m_lastAnswer);
    }
    m_busyLeft = m_script.busyAfterStep;
    // The pre-increment makes hangUpAtStep 1-based, and 0 never matches.
    if (++m_steps == m_script.hangUpAtStep)
        CloseLine();
}

void RecordingPeer::OnStatusQuery() {
    const int index = m_queries++;
    // With hangUpAtQuery 2, the first query gets answers[0] and the second closes the line
    // unanswered.
    if (index + 1 == m_script.hangUpAtQuery) {
        CloseLine();
        return;
    }
    const size_t i = static_cast<size_t>(index);
    int answer = i < m_script.answers.size() ? m_script.answers[i] : m_script.thereafter;
    if (m_busyLeft > 0) {
        --m_busyLeft;
        // Busy overrides even kSilent: with busyAfterStep 2, the two queries after a step both get
        // 1.
        answer = 1;
    }
    m_lastAnswer = answer;
    if (answer == kSilent)
        return;
    std::vector<unsigned char> bytes{static_cast<unsigned char>(answer)};
    if (m_script.stray >= 0) {
        const auto stray = static_cast<unsigned char>(m_script.stray);
        bytes.insert(m_script.strayAfter ? bytes.end() : bytes.begin(), stray);
    }
    m_pty.Write(bytes);
}

std::vector<int> RecordingPeer::AnswersBeforeSteps() {
    // Settling first makes sure steps written before this call are counted.
    Settled();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_answersBeforeSteps;
}

void RecordingPeer::CloseLine() {
    m_pty.HangUp();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hungUp = true;
    }
    m_changed.notify_all();
}

} // namespace steprig::test
