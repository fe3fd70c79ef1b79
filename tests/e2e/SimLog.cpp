#include "SimLog.h"

namespace steprig::e2e {

namespace {

constexpr std::uint8_t kAddressA = 0x40;
constexpr std::uint8_t kAddressB = 0xC0;

// One command as it stands in the bytes: channel, command letter (bit 7
// cleared) and argument, if any.
struct Command {
    int channel = -1; // 0 for A, 1 for B; -1 for a stray byte
    char letter = 0;
    int argument = -1;
    size_t length = 1;
};

bool HasArgument(char letter) {
    return letter == 'V' || letter == 's';
}

Command CommandAt(const Bytes& b, size_t i) {
    Command c;
    if ((b[i] != kAddressA && b[i] != kAddressB) || i + 1 >= b.size())
        return c;
    c.channel = b[i] == kAddressB ? 1 : 0;
    c.letter = static_cast<char>(b[i + 1] & 0x7F);
    c.length = 2;
    if (HasArgument(c.letter) && i + 2 < b.size()) {
        c.argument = b[i + 2] & 0x7F;
        c.length = 3;
    }
    return c;
}

} // namespace

std::string FoldedHex(const Bytes& received) {
    std::string text;
    std::string lastFold;
    for (size_t i = 0; i < received.size();) {
        const Command c = CommandAt(received, i);
        std::string part;
        if (c.letter == 'S') {
            part = c.channel == 0 ? "A?" : "B?";
            if (part == lastFold) {
                i += c.length;
                continue;
            }
        } else {
            part = Hex(Bytes(received.begin() + static_cast<long>(i),
                             received.begin() + static_cast<long>(i + c.length)));
        }
        lastFold = c.letter == 'S' ? part : "";
        text += (text.empty() ? "" : " ") + part;
        i += c.length;
    }
    return text;
}

bool WaitForLine(const SimSession& sim, const std::string& folded, int timeoutMs) {
    const double end = NowMs() + timeoutMs;
    for (;;) {
        const Bytes sent = sim.Sent();
        const bool answered = folded.size() < 2 || folded.compare(folded.size() - 1, 1, "?") != 0 ||
                              (!sent.empty() && sent.back() == 0);
        if (answered && FoldedHex(sim.Received()) == folded)
            return true;
        if (NowMs() >= end)
            return false;
        SleepMs(20);
    }
}

bool WaitForTail(const SimSession& sim, const std::string& tail, int timeoutMs) {
    const double end = NowMs() + timeoutMs;
    for (;;) {
        const std::string line = Hex(sim.Received());
        if (line.size() >= tail.size() &&
            line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            return true;
        if (NowMs() >= end)
            return false;
        SleepMs(20);
    }
}

SentSteps StepsSent(const Bytes& received) {
    SentSteps sent;
    int motor[2] = {0, 0};
    int sign[2] = {1, 1};
    for (size_t i = 0; i < received.size();) {
        const Command c = CommandAt(received, i);
        i += c.length;
        if (c.channel < 0)
            continue;
        if (c.letter == 'm' || c.letter == 'M')
            motor[c.channel] = c.letter == 'm' ? 0 : 1;
        else if (c.letter == 'D' || c.letter == 'd')
            sign[c.channel] = c.letter == 'D' ? 1 : -1;
        else if (c.letter == 's' && c.argument >= 0) {
            sent.steps[c.channel * 2 + motor[c.channel]] += sign[c.channel] * c.argument;
            ++sent.commands;
        }
    }
    return sent;
}

} // namespace steprig::e2e
