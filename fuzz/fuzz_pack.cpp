// Decodes arbitrary bytes as a run of packed values; every decoded value the encoder has a
// form for must encode and decode back to the same value.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "host/script/gc_pack.h"

namespace {

// No int64 and no string beyond the big-string form (only other tools write those).
bool Encodable(const host::PackValue& v) {
  if (v.Is<int64_t>()) return false;
  if (const auto* s = v.As<std::string>()) return s->size() <= 65535;
  if (const auto* l = v.As<host::PackList>()) {
    for (const auto& e : *l)
      if (!Encodable(e)) return false;
  } else if (const auto* d = v.As<host::PackDict>()) {
    for (const auto& [k, e] : *d)
      if (!Encodable(k) || !Encodable(e)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  host::GCPack in;
  in.Unpack(std::make_shared<std::vector<uint8_t>>(data, data + size));
  while (static_cast<size_t>(in.GetByteArray()->GetPosition()) < size) {
    host::PackValue v;
    try {
      v = in.UnpackObj();
    } catch (const std::exception&) {
      break;
    }
    if (!Encodable(v)) continue;
    host::GCPack again;
    again.PackObj(v);
    host::GCPack back;
    back.Unpack(again.GetByteArray()->GetBytes());
    if (!(back.UnpackObj() == v)) __builtin_trap();
  }
  return 0;
}
