// The TCP link the log streams to the developer's IO tool, as the log sees it, and the
// factory that makes it. The networking layer installs a factory for its socket; until then
// the log queues into an offline link that never connects.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/frame/delegate.h"
#include "host/frame/double_buff.h"

namespace host {

// The link's buffer (for receiving, and each send chunk), message head and send queue.
inline constexpr int32_t kIOToolBuffSize = 65536;
inline constexpr int32_t kIOToolHeadSize = 4;
inline constexpr int32_t kIOToolMaxSendChunkCount = 10;

// The command text of a frame the IO tool sent (head included): the bytes from the head's
// end up to the 16-bit total length at offset 0; null when that length is below 5 or
// beyond the frame.
std::optional<std::string> IOToolCommandOf(const uint8_t* frame, int32_t size);

// All operations are called with the log's lock held, on the thread that writes the log
// (the main thread for Connect, Disconnect, RecvNextMsg and SyncSend). An implementation may
// log with GCIO from its own worker threads; from inside AsyncWrite it must not.
class IOToolLink {
 public:
  virtual ~IOToolLink() = default;
  // Starts an asynchronous connect. after_connect / after_disconnect fire once, from a later
  // RecvNextMsg, after the connect succeeded / failed or the connection was lost. False when
  // a connect is already in flight or could not be started.
  virtual bool Connect(const std::string& host, int32_t port, EmptyDelegate after_connect,
                       EmptyDelegate after_disconnect) = 0;
  virtual bool IsConnect() const = 0;
  virtual void Disconnect() = 0;
  // Queues size bytes (one complete frame) without sending; false when older queued chunks
  // were dropped to make room.
  virtual bool AsyncWrite(const uint8_t* bytes, int32_t size) = 0;
  // Blocking send, only when connected and no chunk is in flight; otherwise false.
  virtual bool SyncSend(const uint8_t* bytes, int32_t size) = 0;
  // The per-frame step (fires the connect callbacks, pushes queued sends), then true with
  // the next complete received frame, head included. rbuff is valid until the next call.
  virtual bool RecvNextMsg(const uint8_t*& rbuff, int32_t& rsize) = 0;
};

using IOToolLinkFactory = std::function<std::unique_ptr<IOToolLink>(
    int32_t buff_size, int32_t head_size, int32_t max_send_chunk_count)>;

// Keeps the send queue and never connects: what the log writes to before the networking
// layer is linked in.
class OfflineIOToolLink final : public IOToolLink {
 public:
  OfflineIOToolLink(int32_t buff_size, int32_t max_send_chunk_count)
      : send_buff_(buff_size, max_send_chunk_count) {}
  bool Connect(const std::string&, int32_t, EmptyDelegate, EmptyDelegate) override { return false; }
  bool IsConnect() const override { return false; }
  void Disconnect() override {}
  bool AsyncWrite(const uint8_t* bytes, int32_t size) override {
    return send_buff_.Write(bytes, size);
  }
  bool SyncSend(const uint8_t*, int32_t) override { return false; }
  bool RecvNextMsg(const uint8_t*& rbuff, int32_t& rsize) override {
    rbuff = nullptr;
    rsize = 0;
    return false;
  }
  const DoubleBuff& send_buff() const { return send_buff_; }

 private:
  DoubleBuff send_buff_;
};

}  // namespace host
