/*
 * Lookup, hashing and debug text for the value tree. Hashing and printing visit the held
 * alternative and recurse through lists and dictionaries, so their depth follows the nesting of
 * the value.
 */
#include "host/script/pack_value.h"

#include <charconv>
#include <functional>

namespace host {

const PackValue* PackValue::Find(const PackValue& key) const {
  if (const PackDict* d = As<PackDict>())
    for (const auto& [k, val] : *d)
      if (k == key) return &val;
  return nullptr;
}

size_t PackValue::Hash() const {
  // Seeding with the alternative's index makes equal numbers of different kinds start from
  // different hashes, in line with equality. A null adds nothing further.
  size_t h = std::hash<size_t>()(v.index()) * 0x9E3779B97F4A7C15ull;
  auto mix = [&h](size_t x) { h ^= x + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
        } else if constexpr (std::is_same_v<T, PackList>) {
          for (const PackValue& e : x) mix(e.Hash());
        } else if constexpr (std::is_same_v<T, PackDict>) {
          // Entries are mixed in stored order. Equality compares dictionaries as vectors, so the
          // same pairs in another order are a different value there too.
          for (const auto& [k, val] : x) {
            mix(k.Hash());
            mix(val.Hash());
          }
        } else {
          mix(std::hash<T>()(x));
        }
      },
      v);
  return h;
}

namespace {

void AppendQuoted(std::string& out, const std::string& s) {
  out += '"';
  for (char c : s) {
    // Only quotes and backslashes are escaped; line feeds and other control characters go out as
    // they are.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

void AppendText(std::string& out, const PackValue& p) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out += "None";
        } else if constexpr (std::is_same_v<T, bool>) {
          out += x ? "True" : "False";
        } else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) {
          out += std::to_string(x);
        } else if constexpr (std::is_same_v<T, double>) {
          char buf[32];
          // Gives the shortest text that reads back to the same double, which fits the buffer; 1.0
          // prints as 1, like an integer. No terminating zero is written, so the end comes from
          // r.ptr.
          auto r = std::to_chars(buf, buf + sizeof buf, x);
          out.append(buf, r.ptr);
        } else if constexpr (std::is_same_v<T, std::string>) {
          AppendQuoted(out, x);
        } else if constexpr (std::is_same_v<T, PackList>) {
          out += '[';
          for (size_t i = 0; i < x.size(); ++i) {
            if (i) out += ", ";
            AppendText(out, x[i]);
          }
          out += ']';
        } else {
          out += '{';
          for (size_t i = 0; i < x.size(); ++i) {
            if (i) out += ", ";
            AppendText(out, x[i].first);
            out += ": ";
            AppendText(out, x[i].second);
          }
          out += '}';
        }
      },
      p.v);
}

}  // namespace

std::string PackValue::ToString() const {
  std::string out;
  AppendText(out, *this);
  return out;
}

}  // namespace host
