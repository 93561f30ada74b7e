// The pack format's decoder as a template over the visitor, for callers whose visitor is a
// final class: its events then are direct calls the compiler can inline.
#pragma once

#include <string_view>

#include "host/script/gc_pack.h"
#include "host/script/utf8_text.h"

namespace host {

// Decodes one value by recursive descent from the array's current position, reporting it to the
// visitor as events. Clearing pending_ matters because a decode that threw leaves its unpaid count
// behind, which would make the next ClaimItems refuse good input.
template <class Visitor>
void GCPack::UnpackObjInto(Visitor& visitor) {
  pending_ = 0;
  Decode(visitor, 0);
}

template <class Visitor>
void GCPack::DecodeItems(Visitor& out, size_t items, int depth) {
  for (size_t k = 0; k < items; ++k) {
    // Paid off before the item is read, so a nested claim counts only the values owed after it: in
    // a list of 3, a first item that is a list of 4 needs 2 + 4 bytes left.
    --pending_;
    Decode(out, depth + 1);
  }
  // Sent for an empty container too, since TreeBuilder pops its frame here.
  out.OnEnd();
}

template <class Visitor>
void GCPack::Decode(Visitor& out, int depth) {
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
      // Keys and values are claimed separately: 3 entries need at least 6 bytes.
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
        // The view is passed on uncopied, so a visitor must copy text it keeps.
        out.OnString(raw);
      } else {
        out.OnString(DecodeUtf8(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()));
      }
      return;
    }
    case SIGNED_INT8_FLAG:
      // Narrow integers widen here, so repacking them writes the five-byte int32 form.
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
