// The receive framing of the message links: a head whose first 16 bits (little-endian) give
// the message's total length; what the byte source has is read at once and split in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "host/frame/double_buff.h"

namespace host {

class RecvFraming {
 public:
  static constexpr int32_t RECV_WAIT_RESET = 0;
  static constexpr int32_t RECV_WAIT_HEAD = 1;
  static constexpr int32_t RECV_WAIT_BODY = 2;

  // Reads at most max bytes into `into` without blocking: the count, 0 when nothing is
  // ready, or -1 when the link failed or the peer closed it.
  using Source = std::function<int64_t(uint8_t* into, size_t max)>;
  enum class Step { kWaiting, kMessage, kBroken };

  RecvFraming(int32_t buff_size, int32_t head_size)
      : head_size_(head_size),
        buff_(buff_size),
        in_(static_cast<size_t>(buff_size > head_size ? buff_size : head_size)) {}

  // The next message starts with a head (a new connection); bytes read ahead are dropped.
  void Reset() {
    state_ = RECV_WAIT_RESET;
    in_at_ = in_end_ = 0;
  }
  // Takes the message from bytes read earlier; only when those run out, one read of as much
  // as the source has (up to the buffer size), so that a burst of small messages costs one
  // read, not two per message. kMessage: rbuff and rsize hold the message, head included,
  // until the next call. kBroken: the source failed, or a head gave a length below the head
  // size or beyond the buffer.
  Step Next(const Source& source, const uint8_t*& rbuff, int32_t& rsize);

  int32_t LastMsgSize() const { return last_msg_size_; }
  int32_t LastMsgType() const { return last_msg_type_; }
  int32_t WaitMsgSize() const { return wait_size_; }
  int32_t RecvMsgSize() const { return buff_.GetPos(); }

 private:
  // Moves what the current part lacks from the bytes read ahead; true when it is whole.
  bool Take();

  int32_t head_size_;
  int32_t state_ = RECV_WAIT_RESET;
  int32_t wait_size_ = 0;
  Buff buff_;
  int32_t last_msg_size_ = 0;
  int32_t last_msg_type_ = 0;
  // Bytes read from the source and not yet framed: in_[in_at_, in_end_).
  std::vector<uint8_t> in_;
  size_t in_at_ = 0;
  size_t in_end_ = 0;
};

}  // namespace host
