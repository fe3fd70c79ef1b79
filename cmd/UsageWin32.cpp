/*
 * Windows build's platform choice: help text uses Windows words.
 */
#include "cmd/Usage.h"

namespace steprig {

HelpPlatform ThisHelpPlatform() {
    return HelpPlatform::Windows;
}

} // namespace steprig
