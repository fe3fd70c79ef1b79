// Other clients of the same user crowding a running Steprig's endpoint,
// straight on its socket, until the crowd is ended.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace steprig::e2e {

class Crowd {
public:
    // `loops` threads each connecting and hanging up in a loop, and
    // `pipelines` connections each sending `requests` status requests at
    // once and never reading an answer.
    Crowd(const std::string& folder, int loops, int pipelines, int requests = 1000);
    ~Crowd();
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

private:
    void Loop();
    void Pipeline(int connections, int requests);

    std::string m_path;
    std::atomic<bool> m_end{false};
    std::vector<std::thread> m_threads;
};

} // namespace steprig::e2e
