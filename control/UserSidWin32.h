// The current user's SID, which names the pipe and is the only one its
// security descriptor lets in.
#pragma once

#include <string>

namespace steprig {

// The SID as text ("S-1-5-21-..."); false with the reason when the
// process token cannot tell.
bool CurrentUserSid(std::wstring& sid, std::string& reason);

std::wstring Widen(const std::string& text);

// The user of the process that holds the client end of a connected pipe;
// false when it cannot be told.
bool ClientSid(void* pipe, std::wstring& sid);

// Whether the pipe of that name is served by this user: opens it as a
// client and reads its owner. False also when no such pipe answers.
bool PipeOwnedByThisUser(void* pipe);

} // namespace steprig
