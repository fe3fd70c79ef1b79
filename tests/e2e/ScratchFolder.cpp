#include "ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace steprig::e2e {

ScratchFolder::ScratchFolder() {
    char pattern[] = "/tmp/steprig-e2e-XXXXXX";
    if (mkdtemp(pattern))
        m_root = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    if (!m_root.empty())
        std::filesystem::remove_all(m_root, ignored);
}

std::string ScratchFolder::Path(const std::string& name) const {
    const std::filesystem::path path = std::filesystem::path(m_root) / name;
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    return path.string();
}

std::string ScratchFolder::Folder(const std::string& name) const {
    const std::filesystem::path path = std::filesystem::path(m_root) / name;
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
    return path.string();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace steprig::e2e
