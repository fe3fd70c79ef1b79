// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <dirent.h>

namespace steprig::test {

class CTempFolder {
public:
    CTempFolder() {
        // mkdtemp replaces the X's in place with a unique name and creates the folder; if it
        // fails, m_path stays empty.
        char name[] = "/tmp/steprig-motion-XXXXXX";
        if (mkdtemp(name))
            m_path = name;
    }
    ~CTempFolder() {
        // Only plain entries one level deep are removed; rmdir then fails if anything is left.
        for (const std::string& entry : Entries())
            std::remove((m_path + "/" + entry).c_str());
        rmdir(m_path.c_str());
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    // An empty name gives the folder's own path with a trailing slash.
    std::string Path(const std::string& name) const { return m_path + "/" + name; }

    // Names in the folder, without "." and "..".
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        if (DIR* d = opendir(m_path.c_str())) {
            // Names come in readdir's order, not sorted.
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..")
                    names.push_back(n);
            }
            closedir(d);
        }
        return names;
    }

private:
    std::string m_path;
};

inline std::string ReadBytes(const std::string& path) {
    // A missing file gives an empty string, since the failed stream yields no bytes.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    // Binary mode writes "\r\n" unchanged on every platform.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

} // namespace steprig::test
