// Feeds arbitrary bytes to the position-file reader.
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
    return 0;
}
