/*
 * Keeps a growable byte storage with one position, and moves it to and from files. Reads go
 * through Take, which checks the range before moving the position; writes go through Room or Grow,
 * which extend the storage first. The storage is a shared pointer, so growth must respect other
 * holders. Its length runs ahead of the written extent, because it grows in 1024-byte steps.
 */
#include "host/script/gc_byte_array.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include "host/frame/error.h"
#include "host/script/format_error.h"
#include "host/script/utf8_text.h"

namespace host {

namespace {

constexpr size_t kGrowStep = 1024;
// The position and GetSize() are int32, so the storage must not outgrow that type.
constexpr size_t kMaxStorage = static_cast<size_t>(std::numeric_limits<int32_t>::max());

// Runs before the count becomes a size_t, where -1 would turn into a huge length.
void CheckCount(int32_t i, const char* op) {
  if (i < 0)
    throw FormatError(std::string("GCByteArray.") + op + " negative count(" + std::to_string(i) +
                      ")");
}

}  // namespace

void GCByteArray::ThrowReadPastEnd(size_t n) const {
  throw FormatError("GCByteArray read past end: position(" + std::to_string(fence) + ") + " +
                    std::to_string(n) + " > size(" + std::to_string(GetSize()) + ")");
}

void GCByteArray::Grow(size_t n) {
  // Tested before the cast below, which would turn a negative position into a huge one.
  if (fence < 0)
    throw Error("GCByteArray write at negative position(" + std::to_string(fence) + ")");
  size_t old_len = bytes ? bytes->size() : 0;
  size_t need = static_cast<size_t>(fence) + n;
  if (old_len >= need) return;
  // Rounds the shortfall up to whole steps: position 1000 plus 100 bytes on a storage of 1024
  // lacks 76, so one step makes it 2048. The added bytes are zero.
  size_t steps = (need - old_len + kGrowStep - 1) / kGrowStep;
  size_t new_len = old_len + steps * kGrowStep;
  if (new_len > kMaxStorage)
    throw Error("GCByteArray too large: " + std::to_string(new_len) + " bytes");
  // Storage nobody else holds grows in place: no one can tell it from a new one, and the
  // vector's own capacity growth spares the copy at every 1024-byte step.
  if (bytes && bytes.use_count() == 1) {
    bytes->resize(new_len);
    return;
  }
  // A new storage: whoever still holds the old one (GetBytes) keeps seeing the old bytes.
  auto grown = std::make_shared<std::vector<uint8_t>>(new_len);
  if (old_len) std::memcpy(grown->data(), bytes->data(), old_len);
  bytes = std::move(grown);
}

void GCByteArray::WriteRun(const uint8_t* data, size_t n) {
  // Room needs n > 0; an empty run also leaves a null storage null.
  if (n == 0) return;
  std::memcpy(Room(n), data, n);
  fence += static_cast<int32_t>(n);
}

void GCByteArray::WriteBytes(const GCByteArray& other) {
  // Copy the source first: writing an array into itself may replace the storage.
  ByteArray src = other.bytes;
  // src is a second holder, so if an array written into itself must grow, Grow builds a new
  // storage and this source pointer stays valid.
  if (src) WriteRun(src->data(), src->size());
}

GCByteArray GCByteArray::ReadBytes(int32_t i) {
  CheckCount(i, "ReadBytes");
  int32_t at = fence;
  const uint8_t* p = Take(static_cast<size_t>(i));
  // Take moved the position; putting it back makes this a peek, unlike ReadString and ReadView.
  fence = at;
  return GCByteArray(std::make_shared<std::vector<uint8_t>>(p, p + i));
}

std::string GCByteArray::ReadString(int32_t i) {
  CheckCount(i, "ReadString");
  const uint8_t* p = Take(static_cast<size_t>(i));
  return DecodeUtf8(p, static_cast<size_t>(i));
}

std::string_view GCByteArray::ReadView(int32_t i) {
  CheckCount(i, "ReadView");
  const uint8_t* p = Take(static_cast<size_t>(i));
  return std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(i));
}

void GCByteArray::LoadFromStream(std::istream& in) {
  in.seekg(0, std::ios::end);
  std::streamoff length = in.tellg();
  in.seekg(0, std::ios::beg);
  if (length < 0 || !in) throw FormatError("GCByteArray.LoadFromFile cannot read the file");
  if (length < 4) return;
  uint8_t head[4];
  if (!in.read(reinterpret_cast<char*>(head), 4))
    throw FormatError("GCByteArray.LoadFromFile read failed");
  int32_t n = static_cast<int32_t>(
      static_cast<uint32_t>(head[0]) | static_cast<uint32_t>(head[1]) << 8 |
      static_cast<uint32_t>(head[2]) << 16 | static_cast<uint32_t>(head[3]) << 24);
  if (n < 0)
    throw FormatError("GCByteArray.LoadFromFile negative length(" + std::to_string(n) + ")");
  // The sum is 64-bit, so a length near the int32 limit cannot wrap. A 10-byte file may declare 6
  // bytes at most; declaring 7 leaves the object unchanged, and bytes after the declared ones are
  // ignored.
  if (length < static_cast<std::streamoff>(n) + 4) return;
  auto storage = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(n));
  if (n && !in.read(reinterpret_cast<char*>(storage->data()), n))
    throw FormatError("GCByteArray.LoadFromFile read failed");
  // Swapped in only after the whole read succeeded, so a failed read keeps the old bytes and
  // position.
  bytes = std::move(storage);
  fence = 0;
}

void GCByteArray::LoadFromFile(const std::string& file_path) {
  if (!std::filesystem::exists(file_path)) {
    std::ofstream create(file_path, std::ios::binary);
    if (!create) throw Error("GCByteArray.LoadFromFile cannot create " + file_path);
    return;
  }
  std::ifstream in(file_path, std::ios::binary);
  if (!in) throw Error("GCByteArray.LoadFromFile cannot open " + file_path);
  LoadFromStream(in);
}

// Callers must make sure that bytes is not null and that n lies between 0 and GetSize(), since n
// bytes are read straight from the storage.
void GCByteArray::SaveFileForm(const std::string& file_path, int32_t n) const {
  std::ofstream out(file_path, std::ios::binary | std::ios::trunc);
  if (!out) throw Error("GCByteArray cannot create " + file_path);
  uint8_t head[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                     static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)};
  out.write(reinterpret_cast<const char*>(head), 4);
  out.write(reinterpret_cast<const char*>(bytes->data()), n);
  // Closing flushes the buffered bytes, so a late write failure shows up in the test below.
  out.close();
  if (!out) throw Error("GCByteArray cannot write " + file_path);
}

void GCByteArray::SaveToFile(const std::string& file_path) const {
  // Checked before the file is opened, so that a failed save never truncates the old file.
  if (!bytes) throw Error("GCByteArray.SaveToFile without bytes: " + file_path);
  // Saves the whole storage: after a single one-byte write to a new array, the file holds 4 + 1024
  // bytes. SaveToFileEx can save just the written part.
  SaveFileForm(file_path, GetSize());
}

void GCByteArray::SaveToFileEx(const std::string& file_path, int32_t save_size) const {
  if (!bytes) throw Error("GCByteArray.SaveToFileEx without bytes: " + file_path);
  if (save_size < 0)
    throw Error("GCByteArray.SaveToFileEx negative size(" + std::to_string(save_size) + ")");
  SaveFileForm(file_path, std::min(GetSize(), save_size));
}

}  // namespace host
