// A pseudo-terminal made by a test: the port under test opens the slave (its
// path mapped to a port index), the test plays the far end on the master.
#pragma once

#include <string>
#include <vector>

namespace steprig::test {

class CPty {
public:
    CPty();
    ~CPty();
    CPty(const CPty&) = delete;
    CPty& operator=(const CPty&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }
    int MasterFd() const { return m_master; }
    void Write(const std::vector<unsigned char>& bytes);
    void Write(const std::string& bytes);
    // Reads what arrives within `waitMs` of real time after the last byte.
    std::vector<unsigned char> ReadAvailable(int waitMs = 50);
    // Closes the master: the slave side sees a hang-up.
    void HangUp();

private:
    int m_master = -1;
    std::string m_slavePath;
};

// "40 6D 40 44" -> {0x40, 0x6D, 0x40, 0x44}.
std::vector<unsigned char> Bytes(const std::string& hex);
// The other way round, for readable failures.
std::string Hex(const std::vector<unsigned char>& bytes);

} // namespace steprig::test
