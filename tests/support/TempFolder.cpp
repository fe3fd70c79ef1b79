/*
 * Creates a uniquely named folder under the system temp directory and removes it recursively on
 * destruction, passing error codes everywhere so neither step throws. Names are drawn at random
 * from a generator seeded with random_device mixed with the steady clock; create_directory fails
 * on a name that exists, so a collision just moves on to the next of 100 attempts. If all fail,
 * m_path stays empty, Root() is empty and the destructor does nothing. ReadBytes and WriteBytes
 * move whole files in binary; a missing file reads as an empty string.
 */
#include "TempFolder.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace steprig::test {

namespace {

fs::path FromUtf8(const std::string& path) {
    return fs::u8path(path);
}

} // namespace

TempFolder::TempFolder() {
    std::random_device seed;
    std::mt19937_64 random(seed() ^
                           static_cast<unsigned long long>(
                               std::chrono::steady_clock::now().time_since_epoch().count()));
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = base / ("steprig-test-" + std::to_string(random() % 1000000000));
        if (fs::create_directory(candidate, error)) {
            m_path = candidate.generic_u8string();
            return;
        }
    }
}

TempFolder::~TempFolder() {
    if (m_path.empty())
        return;
    std::error_code error;
    // A test may have closed the folder to new files; open it again first.
    fs::permissions(FromUtf8(m_path), fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(FromUtf8(m_path), error);
}

std::vector<std::string> TempFolder::Entries() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& e : fs::directory_iterator(FromUtf8(m_path), error))
        names.push_back(e.path().filename().u8string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(FromUtf8(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(FromUtf8(path), std::ios::binary);
    out << bytes;
}

} // namespace steprig::test
