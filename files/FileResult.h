// The one failure form of the durable-file layer: ok, or failed with the
// system's reason and what failed.
#pragma once

#include <string>

namespace steprig {

// CantCreate: the file could not be made or opened for writing; CantWrite:
// writing, syncing or replacing it failed. Callers whose messages tell the
// two apart read it; the reason says the rest.
enum class FileFailure { None, CantCreate, CantWrite };

struct FileResult {
    bool ok = true;
    std::string reason;
    FileFailure failure = FileFailure::None;

    static FileResult Failed(std::string why, FileFailure what = FileFailure::CantWrite) {
        return {false, std::move(why), what};
    }
};

} // namespace steprig
