// The move's progress on the terminal, on one line that each chunk rewrites:
// the actuator, its steps done of all and the time left. Shown only where
// the errors go to a terminal and the output is not for a program (--json).
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace steprig {

class TerminalProgress {
public:
    TerminalProgress(std::FILE* to, bool shown) : m_to(to), m_shown(shown) {}
    ~TerminalProgress() { Clear(); }

    // Actuator (1 ... 4) moves from `from` to `to`.
    void Span(int actuator, int from, int to);
    // A chunk is done: the actuator stands at `position`.
    void Progress(int actuator, int position);
    // Both at once, for a move followed here: a span new for the actuator
    // starts the time again.
    void Chunk(int actuator, int from, int to, int position);
    // The speed the move runs at (1 ... 100) when it is known: the time left
    // is then the protocol's for the steps left, as --estimate counts it;
    // without it, the time so far scaled by the steps left.
    void SetSpeed(int speed) { m_speed = speed; }
    // Removes the line, so what follows starts on a clean one.
    void Clear();

    // The line's text.
    static std::string Text(int actuator, long long done, long long all, double secondsLeft);

private:
    std::FILE* m_to;
    bool m_shown;
    bool m_drawn = false;
    int m_actuator = 0;
    int m_from = 0;
    int m_target = 0;
    int m_speed = 0;
    std::chrono::steady_clock::time_point m_start;
};

// True when standard error is a terminal. Defined by the platform's file.
bool ErrorsOnTerminal();

} // namespace steprig
