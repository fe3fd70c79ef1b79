// Feeds arbitrary bytes to the journal reader, whole and as a file's tail: it
// gives a record that can be or a reason, and a record it gives reads back
// the same when written again.
#include "journal/JournalRecord.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace steprig;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const bool tail : {false, true}) {
        const JournalRead r = ReadJournal(bytes, tail);
        switch (r.status) {
        case JournalStatus::Empty:
        case JournalStatus::Missing:
            // The reader is given an existing file's bytes: empty is damage.
            std::abort();
        case JournalStatus::Damaged:
            if (r.reason.empty())
                std::abort();
            break;
        case JournalStatus::Ok: {
            const JournalState& s = r.state;
            if (s.axis < -1 || s.axis >= kActuators || (s.axis >= 0 && s.pos[s.axis] != s.from) ||
                !WhyNoSense(s).empty())
                std::abort();
            if (EncodeRecord(s) != EncodeRecord(ReadJournal(EncodeRecord(s)).state))
                std::abort();
            break;
        }
        }
    }
    return 0;
}
