#include "host/script/gc_pack.h"

#include <charconv>
#include <cmath>
#include <unordered_set>

#include "host/frame/error.h"
#include "host/script/format_error.h"
#include "host/script/utf8_text.h"

namespace host {

namespace {

constexpr size_t kMaxCount = 65535;

// Builds the tree from decoding events.
class TreeBuilder final : public PackVisitor {
 public:
  PackValue Take() { return std::move(result_); }

  void OnNull() override { Put(PackValue()); }
  void OnBool(bool b) override { Put(PackValue(b)); }
  void OnInt32(int32_t i) override { Put(PackValue(i)); }
  void OnInt64(int64_t i) override { Put(PackValue(i)); }
  void OnString(std::string_view s) override { Put(PackValue(s)); }
  void OnListBegin(uint32_t count) override {
    Frame& f = stack_.emplace_back();
    f.value.v.emplace<PackList>().reserve(count);
  }
  void OnDictBegin(uint32_t count) override {
    Frame& f = stack_.emplace_back();
    f.value.v.emplace<PackDict>().reserve(count);
    f.is_dict = true;
  }
  void OnEnd() override {
    PackValue done = std::move(stack_.back().value);
    stack_.pop_back();
    Put(std::move(done));
  }

 private:
  struct KeyHash {
    size_t operator()(const PackValue* k) const { return k->Hash(); }
  };
  struct KeyEq {
    bool operator()(const PackValue* a, const PackValue* b) const { return *a == *b; }
  };
  struct Frame {
    PackValue value;
    bool is_dict = false;
    bool have_key = false;
    // Keys seen so far, kept once a dictionary outgrows a linear scan.
    std::unordered_set<const PackValue*, KeyHash, KeyEq> keys;
  };
  static constexpr size_t kLinearKeys = 16;

  void Put(PackValue v) {
    if (stack_.empty()) {
      result_ = std::move(v);
      return;
    }
    Frame& f = stack_.back();
    if (!f.is_dict) {
      f.value.As<PackList>()->push_back(std::move(v));
      return;
    }
    PackDict& d = *f.value.As<PackDict>();
    if (!f.have_key) {
      // The key waits in its entry; storage was reserved for every entry, so the addresses
      // in keys stay valid.
      d.emplace_back(std::move(v), PackValue());
      f.have_key = true;
      return;
    }
    f.have_key = false;
    // As in a dictionary add: the pair is complete, then its key must be new.
    const PackValue& key = d.back().first;
    size_t before = d.size() - 1;
    if (before < kLinearKeys) {
      for (size_t i = 0; i < before; ++i)
        if (d[i].first == key) GCPack::ThrowDuplicateKey(key.ToString());
    } else {
      if (f.keys.empty())
        for (size_t i = 0; i < before; ++i) f.keys.insert(&d[i].first);
      if (f.keys.count(&key)) GCPack::ThrowDuplicateKey(key.ToString());
      f.keys.insert(&key);
    }
    d.back().second = std::move(v);
  }

  std::vector<Frame> stack_;
  PackValue result_;
};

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
  byte_array->WriteI8(NONE_FLAG);
  return *this;
}

GCPack& GCPack::PackBool(bool b) {
  byte_array->WriteI8(b ? TRUE_FLAG : FALSE_FLAG);
  return *this;
}

GCPack& GCPack::PackInt32(int32_t i) {
  uint8_t run[5] = {static_cast<uint8_t>(SIGNED_INT32_FLAG), static_cast<uint8_t>(i),
                    static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i >> 16),
                    static_cast<uint8_t>(i >> 24)};
  byte_array->WriteRun(run, sizeof run);
  return *this;
}

GCPack& GCPack::PackFloat(float f) {
  std::string text = FloatText(f, 7);
  if (Utf16Length(text) >= 65536) throw Error("pack float or double too long.");
  return PackString(text);
}

GCPack& GCPack::PackDouble(double d) {
  std::string text = FloatText(d, 15);
  if (Utf16Length(text) >= 65536) throw Error("pack float or double too long.");
  return PackString(text);
}

GCPack& GCPack::PackString(std::string_view utf8) {
  if (utf8.size() > kMaxCount) throw Error("pack str too long.");
  uint8_t head[3] = {static_cast<uint8_t>(BIG_STRING_FLAG), static_cast<uint8_t>(utf8.size()),
                     static_cast<uint8_t>(utf8.size() >> 8)};
  byte_array->WriteRun(head, sizeof head);
  byte_array->WriteString(utf8);
  return *this;
}

GCPack& GCPack::PackListHeader(size_t count) {
  if (count > kMaxCount) throw Error("pack list too long.");
  uint8_t head[3] = {static_cast<uint8_t>(BIG_LIST_FLAG), static_cast<uint8_t>(count),
                     static_cast<uint8_t>(count >> 8)};
  byte_array->WriteRun(head, sizeof head);
  return *this;
}

GCPack& GCPack::PackDictHeader(size_t count) {
  if (count > kMaxCount) throw Error("pack dict too long.");
  uint8_t head[3] = {static_cast<uint8_t>(BIG_DICT_FLAG), static_cast<uint8_t>(count),
                     static_cast<uint8_t>(count >> 8)};
  byte_array->WriteRun(head, sizeof head);
  return *this;
}

GCPack& GCPack::PackObj(const PackValue& obj) {
  std::visit(
      [this](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          PackNone();
        } else if constexpr (std::is_same_v<T, bool>) {
          PackBool(x);
        } else if constexpr (std::is_same_v<T, int32_t>) {
          PackInt32(x);
        } else if constexpr (std::is_same_v<T, int64_t>) {
          ThrowUnknownType("int64");
        } else if constexpr (std::is_same_v<T, double>) {
          PackDouble(x);
        } else if constexpr (std::is_same_v<T, std::string>) {
          PackString(x);
        } else if constexpr (std::is_same_v<T, PackList>) {
          PackListHeader(x.size());
          for (const PackValue& e : x) PackObj(e);
        } else {
          PackDictHeader(x.size());
          for (const auto& [k, v] : x) {
            PackObj(k);
            PackObj(v);
          }
        }
      },
      obj.v);
  return *this;
}

std::vector<uint8_t> GCPack::PackedBytes() const {
  const ByteArray& b = byte_array->GetBytes();
  int32_t n = byte_array->GetPosition();
  if (!b || n <= 0) return {};
  return std::vector<uint8_t>(b->begin(), b->begin() + n);
}

PackValue GCPack::UnpackObj() {
  TreeBuilder builder;
  UnpackObj(builder);
  return builder.Take();
}

void GCPack::UnpackObj(PackVisitor& visitor) {
  pending_ = 0;
  Decode(visitor, 0);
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

void GCPack::DecodeItems(PackVisitor& out, size_t items, int depth) {
  for (size_t k = 0; k < items; ++k) {
    --pending_;
    Decode(out, depth + 1);
  }
  out.OnEnd();
}

void GCPack::Decode(PackVisitor& out, int depth) {
  GCByteArray& in = *byte_array;
  const int8_t tag = static_cast<int8_t>(in.ReadI8());
  switch (tag) {
    case TRUE_FLAG:
      out.OnBool(true);
      return;
    case FALSE_FLAG:
      out.OnBool(false);
      return;
    case SMALL_LIST_FLAG:
    case BIG_LIST_FLAG: {
      uint32_t n = static_cast<uint32_t>(tag == SMALL_LIST_FLAG ? in.ReadUI8() : in.ReadUI16());
      ClaimItems(n, n, depth);
      out.OnListBegin(n);
      DecodeItems(out, n, depth);
      return;
    }
    case SMALL_DICT_FLAG:
    case BIG_DICT_FLAG: {
      uint32_t n = static_cast<uint32_t>(tag == SMALL_DICT_FLAG ? in.ReadUI8() : in.ReadUI16());
      ClaimItems(n, 2 * size_t{n}, depth);
      out.OnDictBegin(n);
      DecodeItems(out, 2 * size_t{n}, depth);
      return;
    }
    case SMALL_STRING_FLAG:
    case BIG_STRING_FLAG:
    case SUPER_BIG_STRING_FLAG: {
      int32_t n = tag == SMALL_STRING_FLAG ? in.ReadUI8()
                  : tag == BIG_STRING_FLAG ? in.ReadUI16()
                                           : in.ReadI32();
      std::string_view raw = in.ReadView(n);
      if (IsValidUtf8(raw)) {
        out.OnString(raw);
      } else {
        out.OnString(DecodeUtf8(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()));
      }
      return;
    }
    case SIGNED_INT8_FLAG:
      out.OnInt32(in.ReadI8());
      return;
    case SIGNED_INT16_FLAG:
      out.OnInt32(in.ReadI16());
      return;
    case SIGNED_INT32_FLAG:
      out.OnInt32(in.ReadI32());
      return;
    case SIGNED_INT64_FLAG:
      out.OnInt64(in.ReadI64());
      return;
    default:
      // NONE_FLAG and every unnamed tag: null, nothing consumed after the tag.
      out.OnNull();
      return;
  }
}

}  // namespace host
