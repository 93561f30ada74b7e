#include "host/script/gc_pack.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <unordered_set>

#include "host/frame/error.h"
#include "host/script/format_error.h"
#include "host/script/gc_pack_decode.h"
#include "host/script/utf8_text.h"

namespace host {

namespace {

constexpr size_t kMaxCount = 65535;

// Builds the tree from decoding events, each value constructed in its final place (the
// containers reserve their counts, so the places never move).
class TreeBuilder final : public PackVisitor {
 public:
  TreeBuilder() { stack_.reserve(16); }
  PackValue Take() { return std::move(result_); }

  void OnNull() override {
    Slot();
    Done();
  }
  void OnBool(bool b) override { Set(b); }
  void OnInt32(int32_t i) override { Set(i); }
  void OnInt64(int64_t i) override { Set(i); }
  void OnString(std::string_view s) override {
    // Made empty in place first: only the copy of the text can fail, and it leaves a value.
    Fresh<std::string>(Slot()).assign(s);
    Done();
  }
  void OnListBegin(uint32_t count) override {
    PackList& l = Fresh<PackList>(Slot());
    l.reserve(count);
    stack_.push_back(Frame{&l, nullptr});
  }
  void OnDictBegin(uint32_t count) override {
    PackDict& d = Fresh<PackDict>(Slot());
    d.reserve(count);
    stack_.push_back(Frame{nullptr, &d});
  }
  void OnEnd() override {
    stack_.pop_back();
    Done();
  }

 private:
  struct KeyHash {
    size_t operator()(const PackValue* k) const { return k->Hash(); }
  };
  struct KeyEq {
    bool operator()(const PackValue* a, const PackValue* b) const { return *a == *b; }
  };
  using KeySet = std::unordered_set<const PackValue*, KeyHash, KeyEq>;
  enum class Phase : uint8_t { kKey, kFillingKey, kValue, kFillingValue };
  struct Frame {
    PackList* list;
    PackDict* dict;
    Phase phase = Phase::kKey;
    // Keys seen so far, kept once a dictionary outgrows a linear scan.
    std::unique_ptr<KeySet> keys{};
  };
  static constexpr size_t kLinearKeys = 16;

  // Turns a slot that was just made (and so holds null) into an empty T where it stands,
  // without the generic reset of the value it held: null has nothing to release.
  template <class T, class... A>
  static T& Fresh(PackValue& slot, A... a) {
    static_assert(std::is_nothrow_constructible_v<T, A...>);
    std::construct_at(&slot.v, std::in_place_type<T>, a...);
    return *std::get_if<T>(&slot.v);
  }
  template <class T>
  void Set(T x) {
    Fresh<T>(Slot(), x);
    Done();
  }
  // The place of the next value.
  [[gnu::always_inline]] PackValue& Slot() {
    if (stack_.empty()) return result_;
    Frame& f = stack_.back();
    if (f.list) return f.list->emplace_back();
    if (f.phase == Phase::kKey) {
      f.phase = Phase::kFillingKey;
      return f.dict->emplace_back().first;
    }
    f.phase = Phase::kFillingValue;
    return f.dict->back().second;
  }
  // Equality of keys with the common kinds compared directly.
  static bool SameKey(const PackValue& a, const PackValue& b) {
    if (a.v.index() != b.v.index()) return false;
    if (const auto* s = std::get_if<std::string>(&a.v)) {
      const std::string& t = *std::get_if<std::string>(&b.v);
      return s->size() == t.size() && std::memcmp(s->data(), t.data(), s->size()) == 0;
    }
    if (const auto* i = std::get_if<int32_t>(&a.v)) return *i == *std::get_if<int32_t>(&b.v);
    return a == b;
  }
  // A value is complete. As in a dictionary add: when it completes a pair, its key must be new.
  [[gnu::always_inline]] void Done() {
    if (stack_.empty()) return;
    Frame& f = stack_.back();
    if (f.list) return;
    if (f.phase == Phase::kFillingKey) {
      f.phase = Phase::kValue;
      return;
    }
    f.phase = Phase::kKey;
    PackDict& d = *f.dict;
    const PackValue& key = d.back().first;
    size_t before = d.size() - 1;
    if (before < kLinearKeys) {
      for (size_t i = 0; i < before; ++i)
        if (SameKey(d[i].first, key)) GCPack::ThrowDuplicateKey(key.ToString());
    } else {
      if (!f.keys) {
        f.keys = std::make_unique<KeySet>();
        for (size_t i = 0; i < before; ++i) f.keys->insert(&d[i].first);
      }
      if (!f.keys->insert(&key).second) GCPack::ThrowDuplicateKey(key.ToString());
    }
  }

  std::vector<Frame> stack_;
  PackValue result_;
};

// Writes the format straight into the byte array's storage: room for a value's fixed-width
// part is made first (under the array's growth rule), then filled with constant-size stores.
// The bytes written reach the array's position as the writer goes out of scope, also when an
// error stops it.
class PackWriter {
 public:
  explicit PackWriter(GCByteArray& a) : a_(a) {}
  ~PackWriter() { Commit(); }
  PackWriter(const PackWriter&) = delete;
  PackWriter& operator=(const PackWriter&) = delete;

  void Reserve(size_t n) {
    if (static_cast<size_t>(end_ - p_) < n) Refill(n);
  }
  void Tag(int8_t t) { *p_++ = static_cast<uint8_t>(t); }
  void U16(size_t v) {
    p_[0] = static_cast<uint8_t>(v);
    p_[1] = static_cast<uint8_t>(v >> 8);
    p_ += 2;
  }
  void I32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(p_, &u, 4);
    } else {
      for (int k = 0; k < 4; ++k) p_[k] = static_cast<uint8_t>(u >> (8 * k));
    }
    p_ += 4;
  }
  void Bytes(const char* d, size_t n) {
    if (n) std::memcpy(p_, d, n);
    p_ += n;
  }

 private:
  void Commit() {
    a_.fence += static_cast<int32_t>(p_ - begin_);
    begin_ = p_;
  }
  void Refill(size_t n) {
    Commit();
    begin_ = p_ = a_.Room(n);
    end_ = a_.bytes->data() + a_.bytes->size();
  }
  GCByteArray& a_;
  uint8_t* begin_ = nullptr;
  uint8_t* p_ = nullptr;
  uint8_t* end_ = nullptr;
};

void PutHeader(PackWriter& w, int8_t flag, size_t count, const char* too_long) {
  if (count > kMaxCount) throw Error(too_long);
  w.Reserve(3);
  w.Tag(flag);
  w.U16(count);
}

void PutString(PackWriter& w, std::string_view utf8) {
  if (utf8.size() > kMaxCount) throw Error("pack str too long.");
  w.Reserve(3 + utf8.size());
  w.Tag(GCPack::BIG_STRING_FLAG);
  w.U16(utf8.size());
  w.Bytes(utf8.data(), utf8.size());
}

void PutInt32(PackWriter& w, int32_t i) {
  w.Reserve(5);
  w.Tag(GCPack::SIGNED_INT32_FLAG);
  w.I32(i);
}

void PutTag(PackWriter& w, int8_t tag) {
  w.Reserve(1);
  w.Tag(tag);
}

std::string CheckedFloatText(double d, int digits) {
  std::string text = GCPack::FloatText(d, digits);
  if (Utf16Length(text) >= 65536) throw Error("pack float or double too long.");
  return text;
}

void Encode(PackWriter& w, const PackValue& obj) {
  std::visit(
      [&w](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          PutTag(w, GCPack::NONE_FLAG);
        } else if constexpr (std::is_same_v<T, bool>) {
          PutTag(w, x ? GCPack::TRUE_FLAG : GCPack::FALSE_FLAG);
        } else if constexpr (std::is_same_v<T, int32_t>) {
          PutInt32(w, x);
        } else if constexpr (std::is_same_v<T, int64_t>) {
          GCPack::ThrowUnknownType("int64");
        } else if constexpr (std::is_same_v<T, double>) {
          PutString(w, CheckedFloatText(x, 15));
        } else if constexpr (std::is_same_v<T, std::string>) {
          PutString(w, x);
        } else if constexpr (std::is_same_v<T, PackList>) {
          PutHeader(w, GCPack::BIG_LIST_FLAG, x.size(), "pack list too long.");
          for (const PackValue& e : x) Encode(w, e);
        } else {
          PutHeader(w, GCPack::BIG_DICT_FLAG, x.size(), "pack dict too long.");
          for (const auto& [k, v] : x) {
            Encode(w, k);
            Encode(w, v);
          }
        }
      },
      obj.v);
}

}  // namespace

void GCPack::ThrowUnknownType(std::string_view full_name) {
  throw Error("pack unknown type(" + std::string(full_name) + ")");
}

void GCPack::ThrowDuplicateKey(const std::string& key_text) {
  throw FormatError("unpack dict duplicate key(" + key_text + ")");
}

std::string GCPack::FloatText(double d, int digits) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, digits);
  std::string text(buf, r.ptr);
  for (char& c : text)
    if (c == 'e') c = 'E';
  return text;
}

GCPack& GCPack::PackNone() {
  PackWriter w(*byte_array);
  PutTag(w, NONE_FLAG);
  return *this;
}

GCPack& GCPack::PackBool(bool b) {
  PackWriter w(*byte_array);
  PutTag(w, b ? TRUE_FLAG : FALSE_FLAG);
  return *this;
}

GCPack& GCPack::PackInt32(int32_t i) {
  PackWriter w(*byte_array);
  PutInt32(w, i);
  return *this;
}

GCPack& GCPack::PackFloat(float f) {
  return PackString(CheckedFloatText(f, 7));
}

GCPack& GCPack::PackDouble(double d) {
  return PackString(CheckedFloatText(d, 15));
}

GCPack& GCPack::PackString(std::string_view utf8) {
  PackWriter w(*byte_array);
  PutString(w, utf8);
  return *this;
}

GCPack& GCPack::PackListHeader(size_t count) {
  PackWriter w(*byte_array);
  PutHeader(w, BIG_LIST_FLAG, count, "pack list too long.");
  return *this;
}

GCPack& GCPack::PackDictHeader(size_t count) {
  PackWriter w(*byte_array);
  PutHeader(w, BIG_DICT_FLAG, count, "pack dict too long.");
  return *this;
}

GCPack& GCPack::PackObj(const PackValue& obj) {
  PackWriter w(*byte_array);
  Encode(w, obj);
  return *this;
}

std::vector<uint8_t> GCPack::PackedBytes() const {
  const ByteArray& b = byte_array->GetBytes();
  int32_t n = byte_array->GetPosition();
  if (!b || n <= 0) return {};
  return std::vector<uint8_t>(b->begin(), b->begin() + n);
}

PackValue GCPack::UnpackObj() {
  // The builder's own type, so that its events are direct calls.
  TreeBuilder builder;
  UnpackObjInto(builder);
  return builder.Take();
}

void GCPack::UnpackObj(PackVisitor& visitor) {
  UnpackObjInto(visitor);
}

void GCPack::ClaimItems(uint32_t count, size_t items, int depth) {
  if (depth >= kMaxDepth)
    throw FormatError("unpack nesting deeper than " + std::to_string(kMaxDepth));
  // Every value takes a byte at least: a count that the bytes left cannot hold is refused
  // before anyone sizes storage for it.
  size_t left = static_cast<size_t>(byte_array->GetSize() - byte_array->GetPosition());
  if (pending_ + items > left)
    throw FormatError("unpack count(" + std::to_string(count) + ") runs past the end(" +
                      std::to_string(left) + " bytes left)");
  pending_ += items;
}

}  // namespace host
