// Ctrl+C and the system's requests to end the program, as a flag: the
// program finishes the chunk in flight, disconnects and exits instead of
// dying with the port open.
#pragma once

namespace steprig {

// Installs the handlers. Defined by the platform's file.
void CatchInterrupts();
// True once an interrupt has arrived.
bool Interrupted();

} // namespace steprig
