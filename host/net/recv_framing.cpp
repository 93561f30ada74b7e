/*
 * Cuts a byte stream into messages with a small state machine: reset, head, body. Next asks Take
 * to complete the current part from bytes read ahead and calls the source at most once when they
 * run out. A partial head or body stays in buff_ for the following call.
 */
#include "host/net/recv_framing.h"

#include <algorithm>
#include <cstring>

namespace host {

bool RecvFraming::Take() {
  const int32_t held = buff_.GetPos();
  const size_t need = static_cast<size_t>(wait_size_ - held);
  const size_t n = std::min(need, in_end_ - in_at_);
  if (n > 0) {
    std::memcpy(buff_.GetBytes() + held, in_.data() + in_at_, n);
    in_at_ += n;
    buff_.SetPos(held + static_cast<int32_t>(n));
  }
  return n == need;
}

RecvFraming::Step RecvFraming::Next(const Source& source, const uint8_t*& rbuff, int32_t& rsize) {
  rbuff = nullptr;
  rsize = 0;
  if (state_ == RECV_WAIT_RESET) {
    buff_.SetPos(0);
    wait_size_ = head_size_;
    state_ = RECV_WAIT_HEAD;
  }
  if (wait_size_ > buff_.GetSize()) return Step::kBroken;
  bool read = false;
  for (;;) {
    if (Take()) {
      if (state_ == RECV_WAIT_BODY) {
        rbuff = buff_.GetBytes();
        rsize = buff_.GetPos();
        state_ = RECV_WAIT_RESET;
        return Step::kMessage;
      }
      const uint8_t* b = buff_.GetBytes();
      // Low byte first: 0x2C, 0x01 gives 300. A length equal to the head size is a message without
      // a body, which the next Take completes at once.
      last_msg_size_ = b[0] | (b[1] << 8);
      last_msg_type_ = b[2] | (b[3] << 8);
      if (last_msg_size_ < head_size_ || last_msg_size_ > buff_.GetSize()) return Step::kBroken;
      wait_size_ = last_msg_size_;
      state_ = RECV_WAIT_BODY;
      continue;
    }
    if (read) return Step::kWaiting;
    read = true;
    const int64_t n = source(in_.data(), in_.size());
    if (n < 0 || static_cast<uint64_t>(n) > in_.size()) return Step::kBroken;
    // Overwriting in_ loses nothing, since Take fails only after using up all bytes read ahead.
    in_at_ = 0;
    in_end_ = static_cast<size_t>(n);
    if (n == 0) return Step::kWaiting;
  }
}

}  // namespace host
