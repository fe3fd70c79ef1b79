// A place for one test's endpoint, apart from the user's real one and from
// other tests running beside it: a private folder on Linux, a pipe name of
// its own on Windows.
#pragma once

#include <memory>
#include <string>

namespace steprig::test {

class TestEndpoint {
public:
    TestEndpoint();
    ~TestEndpoint();
    TestEndpoint(const TestEndpoint&) = delete;
    TestEndpoint& operator=(const TestEndpoint&) = delete;

    const std::string& Where() const { return m_where; }

private:
    struct Folder;
    std::unique_ptr<Folder> m_folder;
    std::string m_where;
};

} // namespace steprig::test
