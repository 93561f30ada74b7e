// UTF-8 text read from outside bytes: invalid sequences become U+FFFD, so every string the
// host hands on (to scripts, to tables) is valid UTF-8 whatever the bytes held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view s);
// The text of the bytes; each maximal invalid subpart is replaced by U+FFFD.
std::string DecodeUtf8(const uint8_t* data, size_t size);
// The number of UTF-16 code units of well-formed UTF-8 text.
size_t Utf16Length(std::string_view utf8);

}  // namespace host
