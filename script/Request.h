// A steprig-cmd command line as a request to the running Steprig, and back:
// the client sends what it parsed, and the server parses it again with the
// same parser, so a request means there what it means here.
#pragma once

#include "script/Command.h"
#include "control/Wire.h"

#include <string>

namespace steprig {

// The request for `inv`, run from `folder` (absolute).
ControlRequest RequestFor(const Invocation& inv, const std::string& folder);

// The command line a request stands for. False with the reason in *error
// when it is not a valid one.
bool ReadRequest(const ControlRequest& request, Invocation* inv, std::string* error);

} // namespace steprig
