// What a Windows test program under wine needs of the Linux host around it:
// its paths, its programs, and COM numbers of the wine prefix that no other
// test process uses at the same time. Windows builds only.
#pragma once

#include <memory>
#include <string>

namespace steprig::test {

// The Linux path of the wine prefix ($WINEPREFIX); throws when unset.
std::string WinePrefixPath();
// A Linux path as wine's drive Z: shows it.
std::wstring DosPath(const std::string& unixPath);
// Waits up to `ms` for the Linux path to appear (present) or go.
bool AwaitUnixPath(const std::string& unixPath, bool present, unsigned ms);
// Starts a Linux program; wine runs it natively and hands back no process.
void StartLinuxProgram(const std::string& commandLine);

// One COM number of the wine prefix, held until destruction; its
// dosdevices entry is where a test maps the line.
class ComClaim {
public:
    ComClaim();
    ~ComClaim();
    ComClaim(const ComClaim&) = delete;
    ComClaim& operator=(const ComClaim&) = delete;

    int Number() const { return m_number; }
    int PortIndex() const { return m_number - 1; }
    // $WINEPREFIX/dosdevices/com<N>.
    std::string LinkPath() const;

private:
    void* m_mutex = nullptr;
    int m_number = 0;
};

// COM numbers beyond those ComClaim hands out are mapped to nothing.
constexpr int kUnmappedComNumber = 150;

} // namespace steprig::test
