/*
 * Windows check of whether standard error goes to a console.
 */
#include "cmd/TerminalProgress.h"

#include <io.h>

namespace steprig {

bool ErrorsOnTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

} // namespace steprig
