// Many status calls at once, straight on a running Steprig's endpoint.
#pragma once

#include <string>

namespace steprig::e2e {

// `count` status calls from eight threads at once, straight on the endpoint
// at `folder`; how many were answered with exit 0.
int StatusCalls(const std::string& folder, int count);

} // namespace steprig::e2e
