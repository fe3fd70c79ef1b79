// Feeds arbitrary bytes to the reader of steprig-cmd's sequence files.
#include "script/Sequence.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace steprig;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f)
        return 0;
    std::vector<SequenceLine> lines;
    std::string error;
    const bool ok = ParseSequence("seq", f, &lines, &error);
    std::fclose(f);
    // Refused with a message naming the file, or every line a checked command.
    if (!ok && error.rfind("seq:", 0) != 0)
        std::abort();
    int last = 0;
    for (const SequenceLine& l : lines) {
        const Command& c = l.command;
        if (l.number <= last || c.verb == Verb::Run || c.actuator < 0 || c.actuator >= kActuators ||
            c.seconds < 0 || ((c.verb == Verb::Save || c.verb == Verb::Read) && c.file.empty()))
            std::abort();
        last = l.number;
    }
    return 0;
}
