// The icon table.

#include "res/Resource.h"
#include "res/Resources.h"

namespace steprig {

std::string IconResourcePath(int id) {
    return id == IDR_MAINFRAME ? kMainIconPath : "";
}

} // namespace steprig
