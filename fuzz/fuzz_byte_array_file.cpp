// Loads arbitrary bytes as a byte-array file: either nothing changes, or the storage is
// exactly the N bytes the header announces, at position 0.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <sstream>

#include "host/script/gc_byte_array.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
  host::GCByteArray a;
  a.WriteI8(1);
  host::ByteArray before = a.GetBytes();
  try {
    a.LoadFromStream(file);
  } catch (const std::exception&) {
    if (a.GetBytes() != before) __builtin_trap();
    return 0;
  }
  if (a.GetBytes() == before) return 0;
  int32_t n;
  std::memcpy(&n, data, 4);
  if (a.GetSize() != n || a.GetPosition() != 0 ||
      (n > 0 && std::memcmp(a.GetBytes()->data(), data + 4, static_cast<size_t>(n)) != 0))
    __builtin_trap();
  return 0;
}
