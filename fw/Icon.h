// An icon handle: the resource path of a scalable image, drawn at whatever
// size the desktop asks for.
#pragma once

#include <string>

namespace steprig {

struct CIcon {
    std::string path; // such as ":/steprig/icon128.svg", compiled into the program
    bool IsNull() const { return path.empty(); }
};

inline CIcon LoadIcon(const char* resourcePath) {
    return CIcon{resourcePath ? resourcePath : ""};
}

} // namespace steprig
