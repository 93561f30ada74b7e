/*
 * Moves game-server messages between a GCSocket and two byte arrays lent by the script.
 * BindReadWriteBuffer has to come first, because the bound sizes gate both directions. Outgoing
 * bytes pass from the write array through send_buffer to the socket; Update copies each incoming
 * message into the read array and then runs the message callback. The socket's connect and
 * disconnect callbacks also run inside Update's RecvNextMsg call, so they wait while receiving is
 * stopped.
 */
#include "host/net/gc_net.h"

#include <cstring>

#include "host/frame/error.h"
#include "host/frame/gc_io.h"
#include "host/frame/gc_time.h"

namespace host {

GCNet& GCNet::Instance() {
  static GCNet* p = new GCNet;
  return *p;
}

void GCNet::Start() {
  GCTime& t = GCTime::Instance();
  t.SetApplicationFocusCallback(t.ApplicationFocusCallback() +
                                IntParamDelegate::Member<&GCNet::ApplicationFocus>(this));
}

void GCNet::Stop() {
  GCTime& t = GCTime::Instance();
  t.SetApplicationFocusCallback(t.ApplicationFocusCallback() -
                                IntParamDelegate::Member<&GCNet::ApplicationFocus>(this));
}

void GCNet::ApplicationFocus(int32_t i) {
  if (after_application_focus_callback) after_application_focus_callback(i);
}

// send_buffer only grows: a 4096-byte write array bound after a 1024-byte one enlarges it, and
// going back to 1024 leaves it at 4096, so a size that SendByteArray accepts fits.
void GCNet::BindReadWriteBuffer(BufferView rbuffer, BufferView wbuffer) {
  read_buffer.reset();
  read_max_size = -1;
  write_buffer.reset();
  write_max_size = -1;
  read_buffer = std::move(rbuffer.keep);
  read_head = rbuffer.head;
  read_max_size = rbuffer.size;
  write_buffer = std::move(wbuffer.keep);
  write_head = wbuffer.head;
  write_max_size = wbuffer.size;
  if (write_max_size > 0 && send_buffer.size() < static_cast<size_t>(write_max_size))
    send_buffer.assign(static_cast<size_t>(write_max_size), 0);
}

void GCNet::BindTimeDrive() {
  GCTime& t = GCTime::Instance();
  t.SetUpdateCallback(t.UpdateCallback() + EmptyDelegate::Member<&GCNet::Update>(this));
}

bool GCNet::Connect(const std::string& host, int32_t port, int32_t net_type) {
  socket.ResetSendBuff();
  bool started =
      socket.Connect(host, port, after_connect_callback, after_disconnect_callback, net_type);
  stop_recv = false;
  return started;
}

void GCNet::SendByteArray(int32_t size) {
  // Until an array is bound write_max_size is -1, so even size 0 is refused.
  if (size > write_max_size || size < 0) {
    GCIO::Instance().WriteLine("GE_EXC, send byte array size(" + std::to_string(size) +
                               ") > write max size(" + std::to_string(write_max_size) + ")");
    return;
  }
  if (size > 0) std::memcpy(send_buffer.data(), write_head, static_cast<size_t>(size));
  socket.AsyncSend(send_buffer.data(), size);
}

void GCNet::Update() {
  if (stop_recv || read_max_size < 0) return;
  GCTime& time = GCTime::Instance();
  for (int i = 0; i < kMaxMsgPerUpdate; ++i) {
    const uint8_t* msg = nullptr;
    int32_t size = 0;
    if (!socket.RecvNextMsg(msg, size)) break;
    if (size > read_max_size) {
      GCIO::Instance().WriteLine("GE_EXC, recv byte array size(" + std::to_string(size) +
                                 ") > read max size(" + std::to_string(read_max_size) + ")");
      continue;
    }
    wait_big_msg = false;
    std::memcpy(read_head, msg, static_cast<size_t>(size));
    if (!on_msg_callback) throw Error("GCNet has no message callback");
    on_msg_callback();
    if (stop_recv) break;
    // A callback that called SetWaitBigMsg skips the frame-time check for one more message; the
    // flag is cleared before each callback, so it must be set anew each time.
    if (wait_big_msg) continue;
    if (time.IsRunFrameTime()) break;
  }
}

}  // namespace host
