/*
 * Spreads `count` status requests over eight threads, thread t taking calls t, t+8, t+16 and so
 * on, and counts in an atomic those answered with exit code 0. For example, count 20 gives threads
 * 0 to 3 three calls each and threads 4 to 7 two each.
 */
#include "StatusCalls.h"

#include "control/ControlClient.h"

#include <atomic>
#include <thread>
#include <vector>

namespace steprig::e2e {

int StatusCalls(const std::string& folder, int count) {
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            ControlRequest status;
            status.folder = "/";
            status.method = "status";
            for (int k = t; k < count; k += 8) {
                const ControlCall c = CallEndpointAt(folder, status);
                // The bool adds 1 or 0.
                answered += c.result == ControlCall::Result::kAnswered && c.answer.exitCode == 0;
            }
        });
    for (std::thread& t : threads)
        t.join();
    return answered;
}

} // namespace steprig::e2e
