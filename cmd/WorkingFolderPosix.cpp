/*
 * Asks getcwd for the working folder in a 4096-byte buffer; empty when that fails.
 */
#include "cmd/WorkingFolder.h"

#include <unistd.h>

#include <vector>

namespace steprig {

std::string WorkingFolder() {
    std::vector<char> path(4096);
    if (!getcwd(path.data(), path.size()))
        return std::string();
    return path.data();
}

} // namespace steprig
