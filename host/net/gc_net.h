// The game-server link of the scripts: messages are copied into the script's own receive
// array and handed over one callback each, at most 99 per frame within the frame budget.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/frame/delegate.h"
#include "host/net/gc_socket.h"

namespace host {

// A script byte array as the driver sees it: its bytes, their count, and what keeps the
// array alive (the script bridge's reference, dropped when the array is replaced).
struct BufferView {
  uint8_t* head = nullptr;
  int32_t size = -1;
  std::shared_ptr<void> keep;
};

class GCNet {
 public:
  static GCNet& Instance();

  void Start();
  void Stop();
  void ApplicationFocus(int32_t i);
  // The arrays stay valid only while the script keeps both at their size; the script binds
  // again after resizing one.
  void BindReadWriteBuffer(BufferView rbuffer, BufferView wbuffer);
  void BindTimeDrive();
  bool Connect(const std::string& host, int32_t port, int32_t net_type = 0);
  void Disconnect() { socket.Disconnect(); }
  void ResetSendBuff() { socket.ResetSendBuff(); }
  void SendByteArray(int32_t size);
  void SetWaitBigMsg() { wait_big_msg = true; }
  void Update();

  void SetStopRecvMsg(bool stop) { stop_recv = stop; }
  void SetOnMsgCallback(EmptyDelegate d) { on_msg_callback = std::move(d); }
  const EmptyDelegate& AfterConnectCallback() const { return after_connect_callback; }
  void SetAfterConnectCallback(EmptyDelegate d) { after_connect_callback = std::move(d); }
  const EmptyDelegate& AfterDisonnectCallback() const { return after_disconnect_callback; }
  void SetAfterDisonnectCallback(EmptyDelegate d) { after_disconnect_callback = std::move(d); }
  const IntParamDelegate& AfterApplicationFocusCallback() const {
    return after_application_focus_callback;
  }
  void SetAfterApplicationFocusCallback(IntParamDelegate d) {
    after_application_focus_callback = std::move(d);
  }
  int32_t DebugMsgSize() const { return socket.LastMsgSize(); }
  int32_t DebugMsgType() const { return socket.LastMsgType(); }
  int32_t DebugWaitMsgSize() const { return socket.WaitMsgSize(); }
  int32_t DebugRecvMsgSize() const { return socket.RecvMsgSize(); }

  bool stop_recv = false;
  bool wait_big_msg = false;
  GCSocket socket{65536, 4, 10};
  uint8_t* read_head = nullptr;
  int32_t read_max_size = -1;
  std::shared_ptr<void> read_buffer;
  uint8_t* write_head = nullptr;
  int32_t write_max_size = -1;
  std::shared_ptr<void> write_buffer;
  std::vector<uint8_t> send_buffer;
  EmptyDelegate on_msg_callback;
  EmptyDelegate after_connect_callback;
  EmptyDelegate after_disconnect_callback;
  IntParamDelegate after_application_focus_callback;

 private:
  GCNet() = default;
};

}  // namespace host
