/*
 * Reads the controller's byte stream with its own decoding: CommandAt cuts the stream at an
 * address byte into commands of one to three bytes, and FoldedHex and StepsSent both walk the
 * stream by the length CommandAt reports, so any byte that starts no command is passed over one at
 * a time. LogBytes and HexList turn the simulator's log text into such a stream and back into hex
 * text.
 */
#include "WireLog.h"

#include "HexBytes.h"

#include <cstdio>
#include <sstream>

namespace steprig::test {

namespace {

constexpr unsigned char kAddressA = 0x40;
constexpr unsigned char kAddressB = 0xC0;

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

// Bit 7 is masked off both letter and argument: C0 F3 85 reads as channel B, letter 's', argument
// 5, length 3. An address as the very last byte counts as a stray byte of length 1.
Command CommandAt(const WireBytes& b, size_t i) {
    Command c;
    if ((b[i] != kAddressA && b[i] != kAddressB) || i + 1 >= b.size())
        return c;
    c.channel = b[i] == kAddressB ? 1 : 0;
    c.letter = static_cast<char>(b[i + 1] & 0x7F);
    c.length = 2;
    // A letter that takes an argument but ends the stream keeps length 2 and argument -1, which
    // StepsSent skips.
    if (HasArgument(c.letter) && i + 2 < b.size()) {
        c.argument = b[i + 2] & 0x7F;
        c.length = 3;
    }
    return c;
}

} // namespace

WireBytes LogBytes(const std::string& logText, const char* direction) {
    WireBytes bytes;
    std::istringstream in(logText);
    std::string seconds, dir, hex;
    // Each log line is read as three whitespace-separated fields; the time is discarded.
    while (in >> seconds >> dir >> hex)
        if (dir == direction)
            bytes.push_back(static_cast<unsigned char>(std::stoul(hex, nullptr, 16)));
    return bytes;
}

std::vector<std::string> HexList(const WireBytes& bytes) {
    std::vector<std::string> text;
    for (const unsigned char byte : bytes) {
        char buffer[4];
        std::snprintf(buffer, sizeof buffer, "%02X", byte);
        text.push_back(buffer);
    }
    return text;
}

std::string FoldedHex(const WireBytes& received) {
    std::string text;
    std::string lastFold;
    // Folding example: 40 D3 40 D3 C0 D3 40 D3 gives "A? B? A?", since only a direct repeat of the
    // same channel's query is dropped and any other command, stray bytes included, resets
    // lastFold.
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
            part = Hex(WireBytes(received.begin() + static_cast<long>(i),
                                 received.begin() + static_cast<long>(i + c.length)));
        }
        lastFold = c.letter == 'S' ? part : "";
        text += (text.empty() ? "" : " ") + part;
        i += c.length;
    }
    return text;
}

// Each channel keeps its own selected motor ('m' 0, 'M' 1) and sign ('D' +1, 'd' -1), starting at
// motor 0 and +1; C0 CD C0 E4 C0 F3 05 adds -5 to motor 3 (channel 1 times 2 plus 1).
SentSteps StepsSent(const WireBytes& received) {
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
            const int m = c.channel * 2 + motor[c.channel];
            sent.steps[m] += sign[c.channel] * c.argument;
            sent.each.push_back({m, sign[c.channel] * c.argument});
            ++sent.commands;
        }
    }
    return sent;
}

} // namespace steprig::test
