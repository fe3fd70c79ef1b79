/*
 * POSIX build's platform choice: help text uses Linux shell words.
 */
#include "cmd/Usage.h"

namespace steprig {

HelpPlatform ThisHelpPlatform() {
    return HelpPlatform::Linux;
}

} // namespace steprig
