// Values of the pack format as a tree (null, bool, int32, int64, text, list, dictionary;
// a double packs as its text), and the event interface through which decoded values flow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace host {

class PackValue;
using PackList = std::vector<PackValue>;
// Entries in enumeration order; keys are unique (compared by type and value).
using PackDict = std::vector<std::pair<PackValue, PackValue>>;

class PackValue {
 public:
  // Alternative order is part of the type: equality and hashing tell kinds apart by it,
  // so the int32 1 and the int64 1 are different dictionary keys.
  using Storage =
      std::variant<std::monostate, bool, int32_t, int64_t, double, std::string, PackList, PackDict>;

  PackValue() = default;
  PackValue(std::nullptr_t) {}
  PackValue(bool b) : v(b) {}
  PackValue(int32_t i) : v(i) {}
  PackValue(int64_t i) : v(i) {}
  PackValue(double d) : v(d) {}
  PackValue(std::string s) : v(std::move(s)) {}
  PackValue(std::string_view s) : v(std::string(s)) {}
  PackValue(const char* s) : v(std::string(s)) {}
  PackValue(PackList l) : v(std::move(l)) {}
  PackValue(PackDict d) : v(std::move(d)) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(v); }
  template <class T>
  bool Is() const {
    return std::holds_alternative<T>(v);
  }
  // The held value of kind T, or null when the value is of another kind.
  template <class T>
  const T* As() const {
    return std::get_if<T>(&v);
  }
  template <class T>
  T* As() {
    return std::get_if<T>(&v);
  }
  // The dictionary entry with the given key, or null (linear: dictionaries here are small).
  const PackValue* Find(const PackValue& key) const;

  friend bool operator==(const PackValue& a, const PackValue& b) { return a.v == b.v; }
  size_t Hash() const;
  // Debug text in a script-like notation: {"k": [1, None, "x"]}.
  std::string ToString() const;

  Storage v;
};

// Receives one decoded value as events in document order: scalars as they come; a list as
// OnListBegin(count), count values, OnEnd(); a dictionary as OnDictBegin(count), count pairs
// of key then value, OnEnd(). A visitor may raise an error to stop decoding (for example on
// a duplicate key, which the format forbids: see PackDuplicateKeyError).
class PackVisitor {
 public:
  virtual ~PackVisitor() = default;
  virtual void OnNull() = 0;
  virtual void OnBool(bool b) = 0;
  virtual void OnInt32(int32_t i) = 0;
  virtual void OnInt64(int64_t i) = 0;
  // Well-formed UTF-8 (invalid bytes replaced); the view lasts for the call only.
  virtual void OnString(std::string_view s) = 0;
  virtual void OnListBegin(uint32_t count) = 0;
  virtual void OnDictBegin(uint32_t count) = 0;
  virtual void OnEnd() = 0;
};

}  // namespace host
