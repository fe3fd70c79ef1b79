// A fresh folder for one test, removed with everything in it afterwards, and
// whole-file helpers. Paths are UTF-8 with / between the parts; both
// platforms take them.
#pragma once

#include <string>
#include <vector>

namespace steprig::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Root() const { return m_path; }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    // Names in the folder, sorted.
    std::vector<std::string> Entries() const;

private:
    std::string m_path;
};

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

} // namespace steprig::test
