// Feeds arbitrary bytes to the position-file readers: the window's and the
// scripts' strict one, which takes only what the window's reads the same.
#include "motion/PositionFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace steprig;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int targets[kActuators] = {1, 2, 3, 4};
    const int lines = ParsePositions(text, targets);
    if (lines < 0 || lines > kActuators)
        std::abort();
    // Targets of lines that were not there stay as they were.
    for (int k = lines; k < kActuators; ++k)
        if (targets[k] != k + 1)
            std::abort();
    int strict[kActuators] = {1, 2, 3, 4};
    int strictLines = 0;
    std::string why;
    if (!ParseStrictPositions(text, strict, &strictLines, &why)) {
        // A refusal names its line and leaves the targets as they were.
        if (why.empty() || why[0] < '1' || why[0] > '5')
            std::abort();
        for (int k = 0; k < kActuators; ++k)
            if (strict[k] != k + 1)
                std::abort();
        return 0;
    }
    // Lines longer than one of the window's reads are split by it.
    if (size >= static_cast<size_t>(kPositionLineChars))
        return 0;
    if (strictLines != lines)
        std::abort();
    for (int k = 0; k < kActuators; ++k)
        if (strict[k] != targets[k])
            std::abort();
    return 0;
}
