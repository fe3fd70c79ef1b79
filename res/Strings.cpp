// The string table.

#include "res/Resource.h"
#include "res/Resources.h"

namespace steprig {

// Only IDS_ABOUTBOX has text; any other number gives an empty string.
std::string LoadResourceString(int id) {
    switch (id) {
    case IDS_ABOUTBOX:
        return "&About Steprig...";
    default:
        return std::string();
    }
}

} // namespace steprig
