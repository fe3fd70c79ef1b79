// Makes the saves of one file fail after their temporary file was made, as a
// full disk would, while it lives. POSIX: the file size limit is lowered, so
// the writes fail. Windows: the file is held open without sharing, so the
// final move over it fails.
#pragma once

#include <memory>
#include <string>

namespace steprig::test {

class FailingSave {
public:
    explicit FailingSave(const std::string& path);
    ~FailingSave();
    FailingSave(const FailingSave&) = delete;
    FailingSave& operator=(const FailingSave&) = delete;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace steprig::test
