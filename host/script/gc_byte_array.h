// The growable byte buffer shared with scripts: one read/write position, typed little-endian
// reads and writes, and a file form of an int32 length followed by the bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/frame/delegate.h"

namespace host {

class GCByteArray {
 public:
  GCByteArray() = default;
  explicit GCByteArray(ByteArray storage) : bytes(std::move(storage)) {}

  // The storage itself, shared: null until something is written or set.
  const ByteArray& GetBytes() const { return bytes; }
  void SetBytes(ByteArray storage) {
    bytes = std::move(storage);
    fence = 0;
  }
  void Reset() { fence = 0; }
  // The storage length (the capacity), not the extent written; see GetPosition().
  int32_t GetSize() const { return bytes ? static_cast<int32_t>(bytes->size()) : 0; }
  int32_t GetPosition() const { return fence; }
  // Clamped to the storage length; a negative position is kept (and then fails on use).
  void SetPosition(int32_t pos) { fence = pos > GetSize() ? GetSize() : pos; }

  int32_t ReadI8() { return static_cast<int8_t>(*Take(1)); }
  int32_t ReadUI8() { return *Take(1); }
  int32_t ReadI16() { return static_cast<int16_t>(Load<uint16_t>()); }
  int32_t ReadUI16() { return Load<uint16_t>(); }
  int32_t ReadI32() { return static_cast<int32_t>(Load<uint32_t>()); }
  int64_t ReadI64() { return static_cast<int64_t>(Load<uint64_t>()); }
  // A copy of the i bytes at the position; the position does not move.
  GCByteArray ReadBytes(int32_t i);
  // The i bytes at the position as text; invalid UTF-8 becomes U+FFFD.
  std::string ReadString(int32_t i);
  // A view of the i bytes at the position, valid until the storage changes; the position
  // moves past them. For decoders that look at the bytes before copying them.
  std::string_view ReadView(int32_t i);

  void WriteI8(int32_t i) { WriteByte(static_cast<uint8_t>(i)); }
  void WriteUI8(int32_t i) { WriteByte(static_cast<uint8_t>(i)); }
  void WriteI16(int32_t i) { Store(static_cast<uint16_t>(i)); }
  void WriteUI16(int32_t i) { Store(static_cast<uint16_t>(i)); }
  void WriteI32(int32_t i) { Store(static_cast<uint32_t>(i)); }
  void WriteI64(int64_t i) { Store(static_cast<uint64_t>(i)); }
  // The other array's whole storage (its GetSize() bytes, not only what was written to it).
  void WriteBytes(const GCByteArray& other);
  void WriteString(std::string_view s) {
    WriteRun(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  }
  // The UTF-8 byte count as two bytes (its low 16 bits), then the bytes.
  void WriteStringAndSize16(std::string_view s) {
    WriteI16(static_cast<int32_t>(s.size()));
    WriteString(s);
  }
  void WriteRun(const uint8_t* data, size_t n);
  // Makes room for n > 0 bytes at the position under the same growth rule as every write
  // and returns where they go (valid until the storage changes); the caller stores them and
  // moves the position itself. For writers that store fixed-width runs in place.
  uint8_t* Room(size_t n) {
    if (fence < 0 || !bytes ||
        bytes->size() - std::min(bytes->size(), static_cast<size_t>(fence)) < n)
      Grow(n);
    return bytes->data() + fence;
  }

  // The file form: int32 N, then N bytes. A missing file is created empty; a file too short
  // for its header or for N leaves this object unchanged; other faults raise an error.
  void LoadFromFile(const std::string& file_path);
  // The same rules applied to bytes already open as a stream (LoadFromFile reads through it).
  void LoadFromStream(std::istream& in);
  void SaveToFile(const std::string& file_path) const;
  void SaveToFileEx(const std::string& file_path, int32_t save_size) const;

  int32_t fence = 0;
  ByteArray bytes;

 private:
  // Checks that n bytes can be read at the position; returns them and moves past them.
  const uint8_t* Take(size_t n) {
    if (fence < 0 || !bytes || static_cast<size_t>(fence) > bytes->size() ||
        bytes->size() - static_cast<size_t>(fence) < n)
      ThrowReadPastEnd(n);
    const uint8_t* p = bytes->data() + fence;
    fence += static_cast<int32_t>(n);
    return p;
  }
  template <class T>
  T Load() {
    const uint8_t* p = Take(sizeof(T));
    T v = 0;
    for (size_t k = 0; k < sizeof(T); ++k) v |= static_cast<T>(static_cast<T>(p[k]) << (8 * k));
    return v;
  }
  template <class T>
  void Store(T v) {
    uint8_t b[sizeof(T)];
    for (size_t k = 0; k < sizeof(T); ++k) b[k] = static_cast<uint8_t>(v >> (8 * k));
    WriteRun(b, sizeof(T));
  }
  void WriteByte(uint8_t b) {
    if (fence < 0 || !bytes || static_cast<size_t>(fence) >= bytes->size()) Grow(1);
    (*bytes)[fence++] = b;
  }
  // Makes room for n bytes at the position: steps of 1024 bytes, old storage copied.
  void Grow(size_t n);
  [[noreturn]] void ThrowReadPastEnd(size_t n) const;
  void SaveFileForm(const std::string& file_path, int32_t n) const;
};

}  // namespace host
