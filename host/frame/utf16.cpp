/*
 * Decodes UTF-8 one code point at a time to convert it to UTF-16 or to cut it by UTF-16 length.
 * Both public functions step through the text with the same decoder, so the cutter counts the same
 * units that the converter would write, malformed bytes included.
 */
#include "host/frame/utf16.h"

#include <cstdint>

namespace host {

namespace {

struct Decoded {
  char32_t code;
  size_t length;  // bytes consumed
};

// One code point at s[i]; an invalid, overlong or truncated sequence consumes one byte.
Decoded DecodeAt(std::string_view s, size_t i) {
  const auto b0 = static_cast<uint8_t>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  size_t len = 0;
  char32_t code = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, code = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, code = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, code = b0 & 0x07, min = 0x10000;
  } else {
    return {0xFFFD, 1};
  }
  // Checked before the continuation bytes are read, so a sequence cut off at the end of the text
  // never indexes past it.
  if (i + len > s.size()) return {0xFFFD, 1};
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
    code = (code << 6) | (b & 0x3F);
  }
  // C0 80 decodes to 0, below the two-byte minimum 0x80, so it is refused as overlong.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {0xFFFD, 1};
  return {code, len};
}

}  // namespace

std::u16string ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    Decoded d = DecodeAt(s, i);
    i += d.length;
    if (d.code >= 0x10000) {
      // U+1F600 leaves 0xF600 here, giving the pair D83D DE00.
      const char32_t v = d.code - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(d.code));
    }
  }
  return out;
}

std::vector<std::string_view> SplitByUtf16Units(std::string_view s, size_t max_units) {
  std::vector<std::string_view> pieces;
  if (max_units < 2) max_units = 2;  // a surrogate pair must fit into one piece
  size_t start = 0;
  size_t units = 0;
  for (size_t i = 0; i < s.size();) {
    Decoded d = DecodeAt(s, i);
    const size_t u = d.code >= 0x10000 ? 2 : 1;
    if (units + u > max_units) {
      pieces.push_back(s.substr(start, i - start));
      start = i;
      units = 0;
    }
    units += u;
    i += d.length;
  }
  // Empty input still yields one empty piece.
  if (start < s.size() || pieces.empty()) pieces.push_back(s.substr(start));
  return pieces;
}

}  // namespace host
