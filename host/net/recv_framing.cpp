#include "host/net/recv_framing.h"

namespace host {

bool RecvFraming::TryRecv(const Source& source, bool& broken) {
  const int32_t held = buff_.GetPos();
  const int32_t need = wait_size_ - held;
  if (need < 0 || wait_size_ > buff_.GetSize()) {
    broken = true;
    return false;
  }
  if (need == 0) return true;
  int64_t n = source(buff_.GetBytes() + held, static_cast<size_t>(need));
  if (n < 0 || n > need) {
    broken = true;
    return false;
  }
  buff_.SetPos(held + static_cast<int32_t>(n));
  return buff_.GetPos() == wait_size_;
}

RecvFraming::Step RecvFraming::Next(const Source& source, const uint8_t*& rbuff, int32_t& rsize) {
  rbuff = nullptr;
  rsize = 0;
  bool broken = false;
  if (state_ == RECV_WAIT_RESET) {
    buff_.SetPos(0);
    wait_size_ = head_size_;
    state_ = RECV_WAIT_HEAD;
  }
  if (state_ == RECV_WAIT_HEAD && TryRecv(source, broken)) {
    const uint8_t* b = buff_.GetBytes();
    last_msg_size_ = b[0] | (b[1] << 8);
    last_msg_type_ = b[2] | (b[3] << 8);
    wait_size_ = last_msg_size_;
    state_ = RECV_WAIT_BODY;
  }
  if (broken) return Step::kBroken;
  if (state_ == RECV_WAIT_BODY && TryRecv(source, broken)) {
    rbuff = buff_.GetBytes();
    rsize = buff_.GetPos();
    state_ = RECV_WAIT_RESET;
    return Step::kMessage;
  }
  return broken ? Step::kBroken : Step::kWaiting;
}

}  // namespace host
