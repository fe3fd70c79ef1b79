// Text at the Win32 calls: the program holds UTF-8, the calls take UTF-16.
#pragma once

#include <string>

namespace steprig {

// UTF-8 to UTF-16. Text that is not valid UTF-8, such as a name written in a
// Western code page ("µm", "°"), is read as code page 1252 instead, so that it
// shows as written rather than as replacement characters.
std::wstring Wide(const std::string& text);
// UTF-16 to UTF-8.
std::string Utf8(const std::wstring& text);

} // namespace steprig
