// The current user's SID, which names the pipe and is the only one its
// security descriptor lets in.
#pragma once

#include <string>

namespace steprig {

// The SID as text ("S-1-5-21-..."); false with the reason when the
// process token cannot tell.
bool CurrentUserSid(std::wstring& sid, std::string& reason);

std::wstring Widen(const std::string& text);

} // namespace steprig
