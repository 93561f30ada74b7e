// The framed TCP client link: asynchronous connect and send on an I/O thread, receive polled
// on the main thread without blocking, one complete message (head included) at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "host/frame/delegate.h"
#include "host/frame/double_buff.h"
#include "host/frame/io_tool_link.h"
#include "host/net/recv_framing.h"

namespace asio {
class io_context;
}

namespace host {

class GCSocket final : public IOToolLink {
 public:
  static constexpr int32_t RECV_WAIT_RESET = RecvFraming::RECV_WAIT_RESET;
  static constexpr int32_t RECV_WAIT_HEAD = RecvFraming::RECV_WAIT_HEAD;
  static constexpr int32_t RECV_WAIT_BODY = RecvFraming::RECV_WAIT_BODY;

  GCSocket(int32_t buff_size, int32_t head_size, int32_t max_send_chunk_count);
  ~GCSocket() override;
  GCSocket(const GCSocket&) = delete;
  GCSocket& operator=(const GCSocket&) = delete;

  bool Connect(const std::string& host, int32_t port, EmptyDelegate after_connect,
               EmptyDelegate after_disconnect) override;
  // net_type is accepted for callers' convenience and not used.
  bool Connect(const std::string& host, int32_t port, EmptyDelegate after_connect,
               EmptyDelegate after_disconnect, int32_t /*net_type*/) {
    return Connect(host, port, std::move(after_connect), std::move(after_disconnect));
  }
  bool IsConnect() const override { return connected_.load(); }
  void Disconnect() override;

  // Queues bytes without sending; false when older queued chunks had to be dropped.
  bool AsyncWrite(const uint8_t* bytes, int32_t size) override;
  bool AsyncSend(const uint8_t* bytes, int32_t size);
  // A blocking send, only when connected and no chunk is in flight.
  bool SyncSend(const uint8_t* bytes, int32_t size) override;
  // The per-frame step (connect callbacks, next send) and at most one complete message.
  // rbuff points into the receive buffer and stays valid until the next call.
  bool RecvNextMsg(const uint8_t*& rbuff, int32_t& rsize) override;
  void ResetSendBuff();

  int32_t LastMsgSize() const { return recv_.LastMsgSize(); }
  int32_t LastMsgType() const { return recv_.LastMsgType(); }
  int32_t WaitMsgSize() const { return recv_.WaitMsgSize(); }
  int32_t RecvMsgSize() const { return recv_.RecvMsgSize(); }
  bool IsConnecting() const { return is_connecting_.load(); }
  bool IsSending() const { return is_sending_.load(); }
  int32_t GetWriteChunkCount() const;

 private:
  struct Link;
  void EnsureIoThread();
  void TryBeginSend();
  void BeginSendLocked();
  void DisconnectLocked();
  // One non-blocking read from the socket for the framing: bytes read, 0, or -1 on a failure
  // (which disconnects).
  int64_t ReadSome(uint8_t* into, size_t max);

  int32_t buff_size_;
  int32_t head_size_;
  int32_t max_send_chunk_count_;

  std::unique_ptr<asio::io_context> io_;
  std::unique_ptr<Link> link_;  // the current socket and its attempt identity
  std::thread io_thread_;
  // Guards the socket object between the main thread and the I/O thread's completions.
  std::mutex link_mu_;

  // Touched by completions: single flags and counters.
  std::atomic<bool> connected_{false};
  std::atomic<bool> is_connecting_{false};
  std::atomic<bool> is_sending_{false};
  std::atomic<int32_t> has_send_size_{0};

  EmptyDelegate after_connect_callback_;
  EmptyDelegate after_disconnect_callback_;

  // The queue is guarded too: a connect completion may log, and the log link queues text.
  mutable std::mutex send_mu_;
  std::unique_ptr<DoubleBuff> send_buff_;
  // A queue replaced while its chunk was in flight, kept until that send is over.
  std::unique_ptr<DoubleBuff> retired_send_buff_;
  const uint8_t* need_send_bytes_ = nullptr;
  int32_t need_send_size_ = 0;

  RecvFraming recv_;
};

}  // namespace host
