// The send queue of a framed TCP link: fixed-size chunks filled in order and handed out one
// at a time, keeping at most a set number of full chunks and dropping the oldest beyond it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace host {

// One fixed-size byte array with a fill position.
class Buff {
 public:
  explicit Buff(int32_t size) : buff_(static_cast<size_t>(size > 0 ? size : 0)) {}
  int32_t CanWriteSize() const { return GetSize() - pos_; }
  // Appends size bytes; raises "write bytes too long." when fewer than size bytes are free.
  void Write(const uint8_t* bytes, int32_t size);
  void SetPos(int32_t pos) { pos_ = pos; }
  int32_t GetPos() const { return pos_; }
  int32_t GetSize() const { return static_cast<int32_t>(buff_.size()); }
  uint8_t* GetBytes() { return buff_.data(); }
  const uint8_t* GetBytes() const { return buff_.data(); }

 private:
  int32_t pos_ = 0;
  std::vector<uint8_t> buff_;
};

// Writers append whole messages; a message never straddles two chunks, so dropping a chunk
// drops whole messages and the framing of what is left stays intact. Not thread-safe: the
// owner serializes writers and the sender.
class DoubleBuff {
 public:
  DoubleBuff(int32_t size, int32_t max_chunk_count);

  // False when older full chunks had to be dropped to keep max_chunk_count. A single write
  // larger than a chunk raises "write bytes too long." and changes nothing.
  bool Write(const uint8_t* bytes, int32_t size);
  bool CanRead() const;
  // Queued full chunks + the chunk being filled.
  int32_t GetWriteChunkCount() const { return static_cast<int32_t>(write_buffs_.size()) + 1; }
  // The next chunk to send: the oldest full chunk, or, with none queued, the chunk being
  // filled (whose place is then taken by the emptied previous read chunk). The storage stays
  // valid until the next call.
  void GetNextReadBuff(const uint8_t*& rbuff, int32_t& rsize);
  int32_t max_chunk_count() const { return max_chunk_count_; }

 private:
  std::unique_ptr<Buff> read_buff_;
  std::unique_ptr<Buff> write_buff_;
  std::deque<std::unique_ptr<Buff>> write_buffs_;
  int32_t max_chunk_count_;
};

}  // namespace host
