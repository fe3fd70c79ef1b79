// The tests' own reading of the bytes on the controller's line, independent
// of the link's and the simulator's tables: the simulator's byte log split by
// direction, the bytes as hex with runs of status queries folded, and the
// steps the step commands asked for.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace steprig::test {

using WireBytes = std::vector<unsigned char>;

// The bytes of one direction ("rx" or "tx") of a byte log whose lines read
// "12.345678 rx 40".
WireBytes LogBytes(const std::string& logText, const char* direction);
// Each byte as two hex digits: {0x40, 0x52} -> {"40", "52"}.
std::vector<std::string> HexList(const WireBytes& bytes);

// The bytes as "40 52 C0 D2 ...", every run of status queries of a channel
// folded into one "A?" or "B?", since their number depends on timing.
std::string FoldedHex(const WireBytes& received);

// What the step commands in the bytes asked of each motor.
struct SentSteps {
    int steps[4] = {}; // signed: the direction command before them counts
    int commands = 0;  // step commands, all motors
    // Each step command in order: motor (0 ... 3) and signed steps.
    std::vector<std::pair<int, int>> each;
};
SentSteps StepsSent(const WireBytes& received);

} // namespace steprig::test
