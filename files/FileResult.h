// The one failure form of the durable-file layer: ok, or failed with the
// system's reason.
#pragma once

#include <string>

namespace steprig {

struct FileResult {
    bool ok = true;
    std::string reason;

    static FileResult Failed(std::string why) { return {false, std::move(why)}; }
};

} // namespace steprig
