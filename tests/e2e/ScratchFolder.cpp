/*
 * Builds paths below a per-test temporary root and creates the folders needed for them, ignoring
 * creation errors.
 */
#include "ScratchFolder.h"

#include <filesystem>

namespace steprig::e2e {

std::string ScratchFolder::Path(const std::string& name) const {
    const std::filesystem::path path = std::filesystem::path(Root()) / name;
    std::error_code ignored;
    // Only the parent is made, so the named file itself is left to the caller.
    std::filesystem::create_directories(path.parent_path(), ignored);
    return path.string();
}

std::string ScratchFolder::Folder(const std::string& name) const {
    const std::filesystem::path path = std::filesystem::path(Root()) / name;
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
    return path.string();
}

} // namespace steprig::e2e
