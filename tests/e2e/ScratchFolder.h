// A fresh folder under /tmp for one test, removed with everything in it when
// the test ends; and whole-file reads and writes.
#pragma once

#include <string>

namespace steprig::e2e {

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Root() const { return m_root; }
    // `name` below the folder; its parent folders are made.
    std::string Path(const std::string& name) const;
    // Folder `name` below the folder, made if it is not there.
    std::string Folder(const std::string& name) const;

private:
    std::string m_root;
};

void WriteFile(const std::string& path, const std::string& text);
// Empty when the file cannot be read.
std::string ReadFile(const std::string& path);

// The earlier name, for code written against it.
using CScratchFolder = ScratchFolder;

} // namespace steprig::e2e
