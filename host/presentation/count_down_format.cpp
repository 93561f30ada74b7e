/*
 * Turns a composite format and a few integers into display text, walking the format once and
 * copying plain characters as they come. Each braced item is cut into index, alignment and
 * specifier; the value is then appended directly to the output and padded in place, so no
 * temporary strings are built. Parsing stops at the first thing it does not support, and the
 * public entry point then replaces the half-written output with the format itself. The
 * remaining-time variant only splits seconds into three arguments and takes the same path.
 */
#include "host/presentation/count_down_format.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "host/frame/gc_io.h"

namespace host {

namespace {

// Appends v in decimal with at least `digits` digits, zeros after the sign, as printf's
// "%0*lld" with the sign counted in the width; every countdown writes three of these a
// second, so without printf's set-up.
void AppendDecimal(std::string& out, int32_t v, int digits) {
  // A 32-bit magnitude has at most 10 digits (4294967295), so to_chars cannot run out of room
  // here.
  std::array<char, 16> buf{};
  // Negating as unsigned avoids the overflow of -INT32_MIN, whose magnitude 2147483648 does not
  // fit an int32_t.
  const uint32_t mag = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  const size_t n =
      static_cast<size_t>(std::to_chars(buf.data(), buf.data() + buf.size(), mag).ptr - buf.data());
  // The sign goes out before the zeros and is not part of n: -5 with 2 digits gives "-05".
  if (v < 0) out += '-';
  if (static_cast<size_t>(digits) > n) out.append(static_cast<size_t>(digits) - n, '0');
  out.append(buf.data(), n);
}

// Appends v with the format specifier; false when it is not one of the supported forms.
bool AppendValue(std::string& out, int32_t v, std::string_view spec) {
  if (spec.empty()) {
    AppendDecimal(out, v, 0);
    return true;
  }
  const char kind = spec[0];
  if (kind == 'D' || kind == 'd' || kind == 'X' || kind == 'x') {
    int digits = 0;
    for (size_t i = 1; i < spec.size(); ++i) {
      // Checking digits before it grows keeps it at 99 or below, so a long run of digits cannot
      // overflow: "D123" is refused at the 3, when digits is already 12.
      if (spec[i] < '0' || spec[i] > '9' || digits > 9) return false;
      digits = digits * 10 + (spec[i] - '0');
    }
    if (digits > 40) return false;
    if (kind == 'D' || kind == 'd') {
      AppendDecimal(out, v, digits);
      return true;
    }
    // With the count capped at 40, the text and its terminator fit in 48 bytes. Negative values
    // print as their 32-bit pattern, so -1 with "X" gives FFFFFFFF.
    std::array<char, 48> buf{};
    const int n = std::snprintf(buf.data(), buf.size(), kind == 'X' ? "%0*X" : "%0*x", digits,
                                static_cast<uint32_t>(v));
    if (n < 0 || static_cast<size_t>(n) >= buf.size()) return false;
    out.append(buf.data(), static_cast<size_t>(n));
    return true;
  }
  // Only the number of zeros matters, not where they stand: "#00" and "00" both show 5 as "05".
  int zeros = 0;
  for (char c : spec) {
    if (c == '0')
      ++zeros;
    else if (c != '#')
      return false;
  }
  if (zeros > 40) return false;
  if (zeros == 0 && v == 0) return true;  // "#" shows nothing for zero
  AppendDecimal(out, v, zeros);
  return true;
}

// On false, out may hold a partial result, which the caller has to replace.
bool Format(std::string& out, std::string_view fmt, std::span<const int32_t> args) {
  out.clear();
  for (size_t i = 0; i < fmt.size(); ++i) {
    const char c = fmt[i];
    if (c == '}') {
      if (i + 1 < fmt.size() && fmt[i + 1] == '}') {
        out += '}';
        ++i;
        continue;
      }
      return false;
    }
    if (c != '{') {
      out += c;
      continue;
    }
    if (i + 1 < fmt.size() && fmt[i + 1] == '{') {
      out += '{';
      ++i;
      continue;
    }
    const size_t close = fmt.find('}', i);
    if (close == std::string_view::npos) return false;
    std::string_view item = fmt.substr(i + 1, close - i - 1);
    // Leaves i on the closing brace; the loop's own increment then steps past it.
    i = close;
    std::string_view spec;
    // The colon is split off before the comma is looked for, so a comma inside the specifier is
    // not taken for an alignment.
    if (size_t colon = item.find(':'); colon != std::string_view::npos) {
      spec = item.substr(colon + 1);
      item = item.substr(0, colon);
    }
    long align = 0;
    if (size_t comma = item.find(','); comma != std::string_view::npos) {
      std::string_view a = item.substr(comma + 1);
      item = item.substr(0, comma);
      while (!a.empty() && a.front() == ' ') a.remove_prefix(1);
      while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
      bool neg = !a.empty() && a.front() == '-';
      if (neg) a.remove_prefix(1);
      // Four digits at most, the minus sign already removed, keep the padding to 9999 characters.
      if (a.empty() || a.size() > 4) return false;
      for (char d : a) {
        if (d < '0' || d > '9') return false;
        align = align * 10 + (d - '0');
      }
      if (neg) align = -align;
    }
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    // Only trailing spaces were trimmed: "{0 ,5}" is accepted, while "{ 0}" fails on its leading
    // space.
    if (item.empty() || item.size() > 3) return false;
    size_t index = 0;
    for (char d : item) {
      if (d < '0' || d > '9') return false;
      index = index * 10 + static_cast<size_t>(d - '0');
    }
    if (index >= args.size()) return false;
    const size_t start = out.size();
    if (!AppendValue(out, args[index], spec)) return false;
    const size_t width = out.size() - start;
    const size_t want = static_cast<size_t>(align < 0 ? -align : align);
    // A positive alignment pads on the left, a negative one on the right: 7 with "{0,5:D2}" gives
    // three spaces and "07", with "{0,-5:D2}" "07" and three spaces.
    if (want > width) {
      if (align > 0)
        out.insert(start, want - width, ' ');
      else
        out.append(want - width, ' ');
    }
  }
  return true;
}

}  // namespace

bool FormatCountDown(std::string& out, std::string_view fmt, std::span<const int32_t> args) {
  if (Format(out, fmt, args)) return true;
  out.assign(fmt);
  // A bad format refreshed every second would flood the log: it is reported when it changes.
  static std::string last_bad;
  if (last_bad != fmt) {
    last_bad.assign(fmt);
    GCIO::Instance().WriteLine("GE_EXC bad count down format(" + std::string(fmt) + ")");
  }
  return false;
}

bool FormatRemaining(std::string& out, std::string_view fmt, int32_t remaining) {
  // 3725 gives 1, 2 and 5. Hours do not roll over into days, so 90000 gives 25, 0 and 0.
  const std::array<int32_t, 3> hms{remaining / 3600, (remaining % 3600) / 60, remaining % 60};
  return FormatCountDown(out, fmt, hms);
}

}  // namespace host
