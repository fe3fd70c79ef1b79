// Feeds arbitrary bytes to the control endpoint's request reader, and to the
// answer reader the client uses on what a server sends.
#include "control/Wire.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace steprig;

namespace {

bool Same(const ControlRequest& a, const ControlRequest& b) {
    return a.folder == b.folder && a.method == b.method && a.params == b.params &&
           a.lines == b.lines && a.positions == b.positions;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const RequestParse parse = ParseRequest(bytes);
    if (parse.state == RequestParse::State::kBad && parse.error.empty())
        std::abort();
    if (parse.state == RequestParse::State::kDone) {
        // What was read is a request that reads back the same.
        if (parse.used == 0 || parse.used > bytes.size())
            std::abort();
        const RequestParse again = ParseRequest(EncodeRequest(parse.request));
        if (again.state != RequestParse::State::kDone || !Same(again.request, parse.request))
            std::abort();
    }
    AnswerReader reader;
    if (reader.Take(bytes) == AnswerReader::State::kDone) {
        AnswerReader again;
        if (again.Take(EncodeAnswer(reader.Answer())) != AnswerReader::State::kDone ||
            again.Answer().out != reader.Answer().out ||
            again.Answer().err != reader.Answer().err ||
            again.Answer().files != reader.Answer().files)
            std::abort();
    }
    return 0;
}
