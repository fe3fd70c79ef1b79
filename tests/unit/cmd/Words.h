// A command line split at white space, as a shell would pass it.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace steprig {

inline std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;)
        w.push_back(s);
    return w;
}

} // namespace steprig
