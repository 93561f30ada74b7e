#include "host/script/utf8_text.h"

namespace host {

namespace {

// What a lead byte announces: the sequence length and the range of its second byte, which
// follows the Unicode definition of well-formed UTF-8. False for a byte that cannot lead.
bool LeadByte(uint8_t b0, size_t& n, uint8_t& lo, uint8_t& hi) {
  lo = 0x80;
  hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return false;
  }
  return true;
}

// Length of the well-formed sequence starting at p (0 when it is not one).
size_t SequenceLength(const uint8_t* p, size_t left) {
  if (p[0] < 0x80) return 1;
  size_t n;
  uint8_t lo, hi;
  if (!LeadByte(p[0], n, lo, hi)) return 0;
  if (left < 2 || p[1] < lo || p[1] > hi) return 0;
  for (size_t i = 2; i < n; ++i)
    if (left <= i || (p[i] & 0xC0) != 0x80) return 0;
  return n;
}

// How many bytes of an invalid sequence one replacement character stands for: the lead
// byte and the continuation bytes that were still acceptable after it.
size_t InvalidSubpartLength(const uint8_t* p, size_t left) {
  size_t n;
  uint8_t lo, hi;
  if (!LeadByte(p[0], n, lo, hi)) return 1;
  size_t i = 1;
  if (i < left && p[i] >= lo && p[i] <= hi) {
    ++i;
    while (i < n && i < left && (p[i] & 0xC0) == 0x80) ++i;
  }
  return i;
}

}  // namespace

bool IsValidUtf8(std::string_view s) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data());
  size_t left = s.size();
  while (left) {
    if (*p < 0x80) {
      ++p;
      --left;
      continue;
    }
    size_t n = SequenceLength(p, left);
    if (!n) return false;
    p += n;
    left -= n;
  }
  return true;
}

std::string DecodeUtf8(const uint8_t* data, size_t size) {
  std::string_view raw(reinterpret_cast<const char*>(data), size);
  if (IsValidUtf8(raw)) return std::string(raw);
  std::string out;
  out.reserve(size + size / 2);
  size_t i = 0;
  while (i < size) {
    size_t n = SequenceLength(data + i, size - i);
    if (n) {
      out.append(raw.substr(i, n));
      i += n;
    } else {
      out.append("\xEF\xBF\xBD");
      i += InvalidSubpartLength(data + i, size - i);
    }
  }
  return out;
}

size_t Utf16Length(std::string_view utf8) {
  size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) ++units;  // one per code point
    if (c >= 0xF0) ++units;           // a surrogate pair past U+FFFF
  }
  return units;
}

}  // namespace host
