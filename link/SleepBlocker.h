// Keeps the computer awake while a move runs: a sleeping PC drops the line
// and the move is given up. The link holds the blocker for each move and lets
// it go when the move ends, however it ends.
#pragma once

namespace steprig {

class ISleepBlocker {
public:
    virtual ~ISleepBlocker() = default;
    // A move begins: from now on the system does not go to sleep on its own.
    virtual void Hold() = 0;
    // The move has ended: the system may sleep again.
    virtual void Release() = 0;
};

// The blocker each new link starts with: the one a front end installed, else
// the platform's own that needs no window toolkit (Windows' execution state;
// none on POSIX). May be null.
ISleepBlocker* DefaultSleepBlocker();

// Makes `blocker` the default of links made afterwards; nullptr goes back to
// the platform's own. The blocker must outlive those links.
void InstallSleepBlocker(ISleepBlocker* blocker);

// Defined by the platform's file: its toolkit-free blocker, or null.
ISleepBlocker* PlatformSleepBlocker();

// Holds `blocker` (if any) for the lifetime of the scope.
class CSleepHold {
public:
    explicit CSleepHold(ISleepBlocker* blocker) : m_blocker(blocker) {
        if (m_blocker)
            m_blocker->Hold();
    }
    ~CSleepHold() {
        if (m_blocker)
            m_blocker->Release();
    }
    CSleepHold(const CSleepHold&) = delete;
    CSleepHold& operator=(const CSleepHold&) = delete;

private:
    ISleepBlocker* m_blocker;
};

} // namespace steprig
