/*
 * Holds the existing file open for reading with share mode 0 until destruction, so any other open
 * of it fails meanwhile, such as a save's replacing move.
 */
#include "FailingSave.h"

#include <windows.h>

namespace steprig::test {

struct FailingSave::State {
    HANDLE held = INVALID_HANDLE_VALUE;
};

FailingSave::FailingSave(const std::string& path) : m_state(std::make_unique<State>()) {
    std::wstring wide(path.begin(), path.end()); // test paths are ASCII
    m_state->held = CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
}

FailingSave::~FailingSave() {
    // If the file did not exist or could not be opened, no handle was kept and nothing is closed.
    if (m_state->held != INVALID_HANDLE_VALUE)
        CloseHandle(m_state->held);
}

} // namespace steprig::test
