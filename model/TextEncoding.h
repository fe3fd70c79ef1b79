// The encodings a text editor saves a file in: UTF-8 with or without a
// byte-order mark, and UTF-16 in either byte order with its mark.
#pragma once

#include <string>

namespace steprig {

// The file's text as UTF-8 without a byte-order mark. Bytes that start with
// no mark come back unchanged; UTF-16 is converted, an unpaired surrogate
// becoming U+FFFD and an odd last byte being dropped.
std::string TextAsUtf8(const std::string& bytes);

} // namespace steprig
