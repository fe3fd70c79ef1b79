/*
 * Names a pipe for each endpoint from the process id and a shared atomic counter, so endpoints
 * across processes and threads differ.
 */
#include "TestEndpoint.h"

#include <atomic>
#include <string>
#include <windows.h>

namespace steprig::test {

struct TestEndpoint::Folder {};

TestEndpoint::TestEndpoint() {
    static std::atomic<int> next{0};
    m_where = "\\\\.\\pipe\\steprig-test-" + std::to_string(GetCurrentProcessId()) + "-" +
              std::to_string(next++);
}

TestEndpoint::~TestEndpoint() = default;

} // namespace steprig::test
