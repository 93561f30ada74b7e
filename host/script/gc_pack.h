// The pack format: a compact tagged encoding of script values (null, booleans, integers,
// strings, lists, dictionaries) written into and read from one GCByteArray.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/script/gc_byte_array.h"
#include "host/script/pack_value.h"

namespace host {

class GCPack {
 public:
  static constexpr int8_t NONE_FLAG = -100;
  static constexpr int8_t TRUE_FLAG = -101;
  static constexpr int8_t FALSE_FLAG = -102;
  static constexpr int8_t SMALL_LIST_FLAG = -105;
  static constexpr int8_t BIG_LIST_FLAG = -106;
  static constexpr int8_t SMALL_DICT_FLAG = -109;
  static constexpr int8_t BIG_DICT_FLAG = -110;
  static constexpr int8_t SMALL_STRING_FLAG = -111;
  static constexpr int8_t BIG_STRING_FLAG = -112;
  static constexpr int8_t SUPER_BIG_STRING_FLAG = -113;
  static constexpr int8_t SIGNED_INT8_FLAG = -115;
  static constexpr int8_t SIGNED_INT16_FLAG = -116;
  static constexpr int8_t SIGNED_INT32_FLAG = -117;
  static constexpr int8_t SIGNED_INT64_FLAG = -118;
  // Containers nest at most this deep in decoded data; deeper input is an error, so that
  // hostile bytes cannot exhaust the stack.
  static constexpr int kMaxDepth = 100;

  GCPack() : byte_array(std::make_shared<GCByteArray>()) {}
  explicit GCPack(std::shared_ptr<GCByteArray> array) : byte_array(std::move(array)) {}

  // Appends obj's encoding at the byte array's position. On an error the bytes already
  // written for enclosing containers stay.
  GCPack& PackObj(const PackValue& obj);

  // The encoder's pieces, for writers that walk their own values (the script bridge packs
  // script objects with these, without building a PackValue tree). A list is
  // PackListHeader(n) and then n values; a dictionary PackDictHeader(n) and n key/value pairs.
  GCPack& PackNone();
  GCPack& PackBool(bool b);
  GCPack& PackInt32(int32_t i);
  // Floating point packs as its general-format text: 7 significant digits for float,
  // 15 for double ("1.5", "1E+20", "NaN", "Infinity"); it decodes as a string.
  GCPack& PackFloat(float f);
  GCPack& PackDouble(double d);
  GCPack& PackString(std::string_view utf8);
  GCPack& PackListHeader(size_t count);
  GCPack& PackDictHeader(size_t count);
  // The error for a value of a kind the format has no encoding for (int64, arrays, host
  // objects): "pack unknown type(" + full_name + ")".
  [[noreturn]] static void ThrowUnknownType(std::string_view full_name);
  // The error for a dictionary key that occurs twice in decoded data.
  [[noreturn]] static void ThrowDuplicateKey(const std::string& key_text);
  // The general-format text of a floating-point value with the given significant digits.
  static std::string FloatText(double d, int digits);

  const std::shared_ptr<GCByteArray>& GetByteArray() const { return byte_array; }
  // The packed bytes: a copy of the first GetPosition() bytes of the byte array.
  std::vector<uint8_t> PackedBytes() const;

  // Reads from bytes (shared, not copied), starting at position 0.
  void Unpack(ByteArray bytes) { byte_array->SetBytes(std::move(bytes)); }
  // Decodes one value at the position and moves past it. Truncated or malformed input
  // raises an error; decoding stops there.
  PackValue UnpackObj();
  // The same decoding, delivered as events (no tree is built).
  void UnpackObj(PackVisitor& visitor);
  // The same again for a visitor of a final type, its events called directly (defined in
  // gc_pack_decode.h).
  template <class Visitor>
  void UnpackObjInto(Visitor& visitor);

  std::shared_ptr<GCByteArray> byte_array;

 private:
  // Templates over the visitor, so that the tree builder's events are direct calls.
  template <class Visitor>
  void Decode(Visitor& out, int depth);
  // Checks a container of count entries (items values) against the depth bound and the
  // bytes left.
  void ClaimItems(uint32_t count, size_t items, int depth);
  template <class Visitor>
  void DecodeItems(Visitor& out, size_t items, int depth);
  // Values still owed by the containers being decoded; each needs one byte at least.
  size_t pending_ = 0;
};

}  // namespace host
