/*
 * Queues bytes for sending in equal chunks. Write fills write_buff_ and moves it to write_buffs_
 * when the next message does not fit; GetNextReadBuff hands out the oldest queued chunk, or swaps
 * in the one being filled. Ask CanRead first, as an empty queue yields a size of 0.
 */
#include "host/frame/double_buff.h"

#include <cstring>
#include <stdexcept>

namespace host {

void Buff::Write(const uint8_t* bytes, int32_t size) {
  if (size < 0 || size > CanWriteSize()) throw std::length_error("write bytes too long.");
  if (size > 0) std::memcpy(buff_.data() + pos_, bytes, static_cast<size_t>(size));
  pos_ += size;
}

DoubleBuff::DoubleBuff(int32_t size, int32_t max_chunk_count)
    : read_buff_(std::make_unique<Buff>(size)),
      write_buff_(std::make_unique<Buff>(size)),
      max_chunk_count_(max_chunk_count) {}

bool DoubleBuff::Write(const uint8_t* bytes, int32_t size) {
  if (size <= write_buff_->CanWriteSize()) {
    write_buff_->Write(bytes, size);
    return true;
  }
  if (size > read_buff_->GetSize()) throw std::length_error("write bytes too long.");
  // With 70 of 100 bytes used, a 40-byte message does not fit: the chunk is queued at 70 and the
  // message opens a new one.
  write_buffs_.push_back(std::move(write_buff_));
  write_buff_ = std::make_unique<Buff>(read_buff_->GetSize());
  write_buff_->Write(bytes, size);
  bool dropped = false;
  while (static_cast<int32_t>(write_buffs_.size()) > max_chunk_count_) {
    write_buffs_.pop_front();
    dropped = true;
  }
  return !dropped;
}

bool DoubleBuff::CanRead() const {
  return !write_buffs_.empty() || write_buff_->GetPos() > 0;
}

void DoubleBuff::GetNextReadBuff(const uint8_t*& rbuff, int32_t& rsize) {
  if (write_buffs_.empty()) {
    std::swap(read_buff_, write_buff_);
    // Without this reset, new bytes would land behind those already handed out.
    write_buff_->SetPos(0);
  } else {
    read_buff_ = std::move(write_buffs_.front());
    write_buffs_.pop_front();
  }
  rbuff = read_buff_->GetBytes();
  rsize = read_buff_->GetPos();
}

}  // namespace host
