// Feeds arbitrary bytes to the readers of a rig's named positions and
// sample limits: a list read is one its own text reads back the same, and a
// refusal names its line and leaves what was there.
#include "motion/NamedPositions.h"
#include "motion/SampleLimits.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace steprig;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<NamedPosition> list(1);
    list[0].name = "kept";
    std::string why;
    if (!DecodePositionList(text, &list, &why)) {
        if (why.empty() || why[0] < '1' || why[0] > '9' || list.size() != 1 ||
            list[0].name != "kept")
            std::abort();
    } else {
        const std::string again = EncodePositionList(list);
        std::vector<NamedPosition> back;
        if (!DecodePositionList(again, &back, &why) || EncodePositionList(back) != again)
            std::abort();
    }
    SampleLimits s;
    s.set[2] = true;
    if (!DecodeSampleLimits(text, &s, &why)) {
        if (!s.set[2] || why.empty())
            std::abort();
        return 0;
    }
    for (int k = 0; k < kActuators; ++k)
        if (s.set[k] && s.lo[k] > s.hi[k])
            std::abort();
    return 0;
}
