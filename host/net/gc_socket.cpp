/*
 * Runs one TCP connection at a time, with asio completions on a single I/O thread and the rest
 * driven by the caller's repeated RecvNextMsg calls. Connect starts an attempt and stores two
 * callbacks; completions update the flags and the socket under link_mu_, and RecvNextMsg later
 * runs the matching callback, starts the next queued chunk and reads a message. Replacing or
 * clearing link_->socket makes older completions return early, since they compare their own socket
 * with it first. Where both locks are needed, send_mu_ is taken before link_mu_.
 */
#include "host/net/gc_socket.h"

#include <poll.h>

#include <asio.hpp>
#include <string>

#include "host/frame/gc_io.h"

namespace host {

using asio::ip::tcp;
using SocketPtr = std::shared_ptr<tcp::socket>;

struct GCSocket::Link {
  // The current connection attempt or connection; its address is the identity that
  // completions compare against to recognise a replaced socket.
  SocketPtr socket;
  // Keeps run() from returning while no operation is pending; otherwise the I/O thread would end
  // between two connections and later handlers would not run.
  asio::executor_work_guard<asio::io_context::executor_type> work;
  explicit Link(asio::io_context& io) : work(asio::make_work_guard(io)) {}
};

namespace {

void CloseSocket(tcp::socket& sock) {
  asio::error_code ignored;
  sock.shutdown(tcp::socket::shutdown_both, ignored);
  sock.close(ignored);
}

}  // namespace

GCSocket::GCSocket(int32_t buff_size, int32_t head_size, int32_t max_send_chunk_count)
    : buff_size_(buff_size),
      head_size_(head_size),
      max_send_chunk_count_(max_send_chunk_count),
      io_(std::make_unique<asio::io_context>(1)),
      link_(std::make_unique<Link>(*io_)),
      send_buff_(std::make_unique<DoubleBuff>(buff_size, max_send_chunk_count)),
      recv_(buff_size, head_size) {}

GCSocket::~GCSocket() {
  SocketPtr last;
  {
    std::lock_guard lk(link_mu_);
    last = std::move(link_->socket);
    link_->work.reset();
  }
  io_->stop();
  if (io_thread_.joinable()) io_thread_.join();
  // With the I/O thread gone nothing else touches it.
  if (last) CloseSocket(*last);
}

void GCSocket::EnsureIoThread() {
  if (io_thread_.joinable()) return;
  io_thread_ = std::thread([io = io_.get()] { io->run(); });
}

// True means that an attempt has started, not that the link is up; the outcome shows in the flags
// and in the callback RecvNextMsg picks.
bool GCSocket::Connect(const std::string& host, int32_t port, EmptyDelegate after_connect,
                       EmptyDelegate after_disconnect) {
  if (is_connecting_.load()) return false;
  after_connect_callback_ = std::move(after_connect);
  after_disconnect_callback_ = std::move(after_disconnect);
  connected_ = false;
  is_connecting_ = true;
  // A send cut off with its socket leaves this flag set, because its completion returns early;
  // uncleared, it would keep TryBeginSend from sending on the new link.
  is_sending_ = false;
  recv_.Reset();
  try {
    EnsureIoThread();
    auto sock = std::make_shared<tcp::socket>(*io_);
    sock->open(tcp::v4());
    auto resolver = std::make_shared<tcp::resolver>(*io_);
    {
      std::lock_guard lk(link_mu_);
      // A socket the caller left open would keep sending from a chunk the queue reuses.
      DisconnectLocked();
      link_->socket = sock;
    }
    auto on_connect = [this, sock](const asio::error_code& ec, const tcp::endpoint&) {
      std::string error;
      {
        std::lock_guard lk(link_mu_);
        if (link_->socket != sock) return;  // superseded by a later Connect or a Disconnect
        if (!ec) {
          connected_ = true;
        } else {
          error = ec.message();
          DisconnectLocked();
        }
        // Cleared after connected_ is set: RecvNextMsg tests this flag first, and in the other
        // order it could take a successful attempt for a failed one and run the disconnect
        // callback.
        is_connecting_ = false;
      }
      // Logged once link_mu_ is released, since the log may queue text under a send_mu_, the
      // reverse of the lock order in TryBeginSend.
      if (!error.empty()) GCIO::Instance().WriteLine(error);
    };
    resolver->async_resolve(tcp::v4(), host, std::to_string(port), tcp::resolver::numeric_service,
                            [this, sock, resolver, on_connect](
                                const asio::error_code& ec, tcp::resolver::results_type results) {
                              if (ec) {
                                on_connect(ec, tcp::endpoint());
                                return;
                              }
                              std::lock_guard lk(link_mu_);
                              // The attempt may have been dropped while the name was being
                              // resolved; going on would connect an abandoned socket.
                              if (link_->socket != sock) return;
                              asio::async_connect(*sock, results, on_connect);
                            });
  } catch (const std::exception& e) {
    GCIO::Instance().WriteLine(e.what());
    {
      std::lock_guard lk(link_mu_);
      link_->socket.reset();
    }
    is_connecting_ = false;
    return false;
  }
  return true;
}

// The caller holds link_mu_. Moving the socket out of link_ also makes its outstanding completions
// fail their identity check.
void GCSocket::DisconnectLocked() {
  connected_ = false;
  if (!link_->socket) return;
  // An asio socket is not safe to close while its connect or write operation runs on the
  // I/O thread, so the close runs there, after the handler in progress.
  asio::post(*io_, [sock = std::move(link_->socket)] { CloseSocket(*sock); });
  link_->socket.reset();
}

void GCSocket::Disconnect() {
  std::lock_guard lk(link_mu_);
  // The abandoned attempt's completion is ignored, so it cannot clear the flag itself; left
  // set, every later Connect would be refused.
  is_connecting_ = false;
  DisconnectLocked();
}

bool GCSocket::AsyncWrite(const uint8_t* bytes, int32_t size) {
  std::lock_guard lk(send_mu_);
  return send_buff_->Write(bytes, size);
}

// The result tells only whether the queue kept everything. With a chunk in flight or no connection
// the bytes stay queued, and a later RecvNextMsg call tries again.
bool GCSocket::AsyncSend(const uint8_t* bytes, int32_t size) {
  bool kept = AsyncWrite(bytes, size);
  TryBeginSend();
  return kept;
}

void GCSocket::ResetSendBuff() {
  std::lock_guard lk(send_mu_);
  auto fresh = std::make_unique<DoubleBuff>(buff_size_, max_send_chunk_count_);
  if (is_sending_.load()) retired_send_buff_ = std::move(send_buff_);
  send_buff_ = std::move(fresh);
}

int32_t GCSocket::GetWriteChunkCount() const {
  std::lock_guard lk(send_mu_);
  return send_buff_->GetWriteChunkCount();
}

// Starts at most one chunk per call. The completion does not fetch the next one, so three queued
// chunks need three successful calls.
void GCSocket::TryBeginSend() {
  std::lock_guard sk(send_mu_);
  if (is_sending_.load()) return;
  retired_send_buff_.reset();
  if (!connected_.load() || !send_buff_->CanRead()) return;
  std::lock_guard lk(link_mu_);
  has_send_size_ = 0;
  send_buff_->GetNextReadBuff(need_send_bytes_, need_send_size_);
  is_sending_ = true;
  BeginSendLocked();
}

void GCSocket::BeginSendLocked() {
  SocketPtr sock = link_->socket;
  if (!sock) {
    DisconnectLocked();
    return;
  }
  int32_t from = has_send_size_.load();
  // One write may take only part of the chunk: of 1000 bytes, 600 may go first, then
  // has_send_size_ is 600 and the next write covers the other 400. asio does not run the handler
  // inside this call, so its lock on link_mu_ cannot block on the one already held here.
  sock->async_write_some(
      asio::buffer(need_send_bytes_ + from, static_cast<size_t>(need_send_size_ - from)),
      [this, sock](const asio::error_code& ec, size_t n) {
        std::lock_guard lk(link_mu_);
        if (link_->socket != sock) return;
        if (ec || n == 0) {
          DisconnectLocked();
          return;
        }
        int32_t sent = has_send_size_.load() + static_cast<int32_t>(n);
        has_send_size_ = sent;
        if (sent < need_send_size_)
          BeginSendLocked();
        else if (sent == need_send_size_)
          is_sending_ = false;
        else
          DisconnectLocked();
      });
}

// Bypasses the queue, so these bytes overtake chunks still waiting in it. link_mu_ is held for the
// whole write, which makes completions wait too.
bool GCSocket::SyncSend(const uint8_t* bytes, int32_t size) {
  if (!connected_.load() || is_sending_.load() || size < 0) return false;
  std::lock_guard lk(link_mu_);
  if (!link_->socket) return false;
  asio::error_code ec;
  asio::write(*link_->socket, asio::buffer(bytes, static_cast<size_t>(size)), ec);
  if (ec) {
    DisconnectLocked();
    return false;
  }
  return true;
}

int64_t GCSocket::ReadSome(uint8_t* into, size_t max) {
  std::lock_guard lk(link_mu_);
  if (!link_->socket) return 0;
  pollfd p{link_->socket->native_handle(), POLLIN, 0};
  // The zero timeout keeps the following read from blocking. A closed peer also counts as
  // readable, and the read then reports the end of the stream.
  if (::poll(&p, 1, 0) <= 0) return 0;
  asio::error_code ec;
  size_t n = link_->socket->read_some(asio::buffer(into, max), ec);
  if (ec || n == 0) {
    DisconnectLocked();
    return -1;
  }
  return static_cast<int64_t>(n);
}

bool GCSocket::RecvNextMsg(const uint8_t*& rbuff, int32_t& rsize) {
  if (!is_connecting_.load()) {
    EmptyDelegate& pick = connected_.load() ? after_connect_callback_ : after_disconnect_callback_;
    if (pick) {
      // Moved out and emptied before the call, so it runs once per Connect and may itself call
      // Connect, which stores new callbacks in the same members.
      EmptyDelegate call = std::move(pick);
      pick = EmptyDelegate();
      call();
    }
    TryBeginSend();
  }
  rbuff = nullptr;
  rsize = 0;
  if (!connected_.load()) return false;
  RecvFraming::Step step =
      recv_.Next([this](uint8_t* into, size_t max) { return ReadSome(into, max); }, rbuff, rsize);
  if (step == RecvFraming::Step::kBroken) {
    // A length below the head size or beyond the buffer cannot be framed.
    std::lock_guard lk(link_mu_);
    DisconnectLocked();
  }
  return step == RecvFraming::Step::kMessage;
}

}  // namespace host
