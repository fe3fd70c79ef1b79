// The test support's fresh folder for one test, removed with everything in
// it when the test ends, as the end-to-end tests use it: Path() makes the
// parent folders of what it names. And whole-file reads and writes.
#pragma once

#include "TempFolder.h"

#include <string>

namespace steprig::e2e {

class ScratchFolder {
public:
    const std::string& Root() const { return m_folder.Root(); }
    // `name` below the folder; its parent folders are made.
    std::string Path(const std::string& name) const;
    // Folder `name` below the folder, made if it is not there.
    std::string Folder(const std::string& name) const;

private:
    test::TempFolder m_folder;
};

inline void WriteFile(const std::string& path, const std::string& text) {
    test::WriteBytes(path, text);
}
// Empty when the file cannot be read.
inline std::string ReadFile(const std::string& path) {
    return test::ReadBytes(path);
}

} // namespace steprig::e2e
