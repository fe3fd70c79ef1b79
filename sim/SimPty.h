// The pseudo-terminal the simulator serves on. It keeps its own slave fd
// open besides the master, so that the terminal does not report a hang-up
// between two client sessions (connect, disconnect, connect).
//
// A client may claim the terminal with TIOCEXCL. On a real port that claim
// ends with the client's last close; on a pseudo-terminal it lasts as long
// as the master is open, so the next connect of an unprivileged client would
// fail with EBUSY. The pty therefore watches the slave for closes and drops
// the claim when a client closes it.
#pragma once

#include <string>

namespace steprig {

class SimPty {
public:
    SimPty() = default;
    SimPty(const SimPty&) = delete;
    SimPty& operator=(const SimPty&) = delete;
    ~SimPty() { Close(); }

    // Creates the terminal, both sides raw, the master non-blocking.
    // False with a message in `error` on failure.
    bool Open(std::string& error);
    // Closes both sides: a client sees a hang-up.
    void Close();

    bool IsOpen() const { return m_nMaster >= 0; }
    int Master() const { return m_nMaster; }
    // Readable when a client has closed the slave; -1 when closes cannot be
    // watched.
    int CloseWatch() const { return m_nWatch; }
    // Takes the close events and drops a client's exclusive claim.
    void OnClientClosed();
    const std::string& SlavePath() const { return m_strSlave; }

private:
    void WatchCloses();

    int m_nMaster = -1;
    int m_nSlave = -1;
    int m_nWatch = -1;
    std::string m_strSlave;
};

} // namespace steprig
