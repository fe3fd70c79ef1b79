// The timeouts of one port: a total per transfer (constant + multiplier x
// bytes) and, for reads, the longest gap between two bytes. They keep a
// silent or unplugged controller from blocking the window for ever.
#pragma once

namespace steprig {

// What a transfer met; the byte-level results (255 for "nothing read") do
// not tell these apart, so the port remembers the last one.
enum class PortFault { None, Timeout, IoError, HangUp };

struct PortTimeouts {
    int readInterval = 2000;
    int readMultiplier = 2000;
    int readConstant = 1000;
    int writeMultiplier = 2000;
    int writeConstant = 2000;

    // Total time a read or write of `count` bytes may take; -1 when both
    // parts are zero, meaning no total bound.
    double ReadTotalMs(int count) const { return TotalMs(readConstant, readMultiplier, count); }
    double WriteTotalMs(int count) const { return TotalMs(writeConstant, writeMultiplier, count); }

private:
    static double TotalMs(int constant, int multiplier, int count) {
        if (constant <= 0 && multiplier <= 0)
            return -1;
        return static_cast<double>(constant) + static_cast<double>(multiplier) * count;
    }
};

} // namespace steprig
