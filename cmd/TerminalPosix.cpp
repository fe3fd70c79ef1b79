/*
 * Reports whether standard error is connected to a terminal, by calling isatty on its descriptor.
 */
#include "cmd/TerminalProgress.h"

#include <unistd.h>

namespace steprig {

bool ErrorsOnTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

} // namespace steprig
