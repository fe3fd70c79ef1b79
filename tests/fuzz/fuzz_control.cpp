// Feeds arbitrary bytes to the control endpoint's request reader, and to the
// answer reader the client uses on what a server sends.
#include "control/Wire.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace steprig;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const RequestParse parse = ParseRequest(bytes);
    if (parse.state == RequestParse::State::kBad && parse.error.empty())
        std::abort();
    if (parse.state == RequestParse::State::kDone) {
        // What was read is a request that reads back the same.
        const std::string again = EncodeRequest(parse.request);
        if (again != bytes || ParseRequest(again).state != RequestParse::State::kDone)
            std::abort();
    }
    ControlAnswer answer;
    std::string error;
    if (ParseAnswer(bytes, answer, error) && EncodeAnswer(answer) != bytes)
        std::abort();
    return 0;
}
