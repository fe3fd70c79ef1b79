// A steprig-cmd command as a typed request to the running Steprig, and
// back, both by the method table: the client sends the method and the
// parameters of what it parsed; the server checks each parameter by its
// type and check and never reads a command line.
#pragma once

#include "control/Wire.h"
#include "script/Command.h"

#include <string>

namespace steprig {

// The request for `inv`, run from `folder` (absolute). A command that is no
// method (rigs, serve) gets an empty method.
ControlRequest RequestFor(const Invocation& inv, const std::string& folder);

// The command and options a request stands for. False with the reason in
// *error, naming the method or parameter, when it is not a valid one.
bool ReadRequest(const ControlRequest& request, Invocation* inv, std::string* error);

} // namespace steprig
