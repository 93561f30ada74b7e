// The receive framing of the message links: a head whose first 16 bits (little-endian) give
// the message's total length, filled from a non-blocking byte source, one message at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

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

  RecvFraming(int32_t buff_size, int32_t head_size) : head_size_(head_size), buff_(buff_size) {}

  // The next message starts with a head (a new connection).
  void Reset() { state_ = RECV_WAIT_RESET; }
  // At most one read for the head and one for the body, each asking only for what the
  // current part still lacks. kMessage: rbuff and rsize hold the message, head included,
  // until the next call. kBroken: the source failed, or a head gave a length below the head
  // size or beyond the buffer.
  Step Next(const Source& source, const uint8_t*& rbuff, int32_t& rsize);

  int32_t LastMsgSize() const { return last_msg_size_; }
  int32_t LastMsgType() const { return last_msg_type_; }
  int32_t WaitMsgSize() const { return wait_size_; }
  int32_t RecvMsgSize() const { return buff_.GetPos(); }

 private:
  // True when the buffer holds wait_size_ bytes; broken is set on a failure.
  bool TryRecv(const Source& source, bool& broken);

  int32_t head_size_;
  int32_t state_ = RECV_WAIT_RESET;
  int32_t wait_size_ = 0;
  Buff buff_;
  int32_t last_msg_size_ = 0;
  int32_t last_msg_type_ = 0;
};

}  // namespace host
