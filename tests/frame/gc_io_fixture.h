// Log test fixtures: a temporary persistent folder with the log open, a manual clock driving
// GCTime, a recording IO tool link and a recording warning-report sender.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "host/frame/gc_io.h"
#include "host/frame/gc_time.h"
#include "tests/support/fake_services.h"
#include "tests/support/temp_dir.h"

namespace gctest {

// What the link did, kept outside the link so that tests can read it after GCIO dropped it.
struct FakeLinkState {
  struct ConnectCall {
    std::string host;
    int32_t port;
  };
  // Attempts are recorded even when accept_connect is false, so a test can count retries that
  // never succeed.
  std::vector<ConnectCall> connects;
  int disconnects = 0;
  bool accept_connect = true;  // a Connect completes at once (as if the worker finished)
  bool connected = false;
  std::vector<uint8_t> wire;  // bytes that left, in order
  std::deque<std::vector<uint8_t>> incoming;
  int32_t buff_size = 0, head_size = 0, max_chunks = 0;
  int links_made = 0;
};

// Stands in for the tool connection and keeps its results in a FakeLinkState that must outlive it.
// AsyncWrite puts bytes into a real DoubleBuff, and they reach the wire only in RecvNextMsg;
// SyncSend writes to the wire at once. Synchronous bytes can therefore overtake bytes that were
// queued earlier.
class FakeLink final : public host::IOToolLink {
 public:
  FakeLink(FakeLinkState& s, int32_t buff_size, int32_t max_chunks)
      : s_(s), queue_(buff_size, max_chunks) {}
  // The connected flag changes at once, but the callback waits for the next RecvNextMsg. The
  // result is true even if the connection is not accepted, so callers must ask IsConnect. The
  // second delegate is ignored.
  bool Connect(const std::string& host, int32_t port, host::EmptyDelegate after_connect,
               host::EmptyDelegate) override {
    s_.connects.push_back({host, port});
    after_connect_ = std::move(after_connect);
    s_.connected = s_.accept_connect;
    return true;
  }
  bool IsConnect() const override { return s_.connected; }
  void Disconnect() override {
    s_.connected = false;
    ++s_.disconnects;
  }
  bool AsyncWrite(const uint8_t* bytes, int32_t size) override { return queue_.Write(bytes, size); }
  bool SyncSend(const uint8_t* bytes, int32_t size) override {
    if (!s_.connected) return false;
    s_.wire.insert(s_.wire.end(), bytes, bytes + size);
    return true;
  }
  // Does three things in order: runs a waiting connect callback, moves queued bytes to the wire,
  // and hands out at most one incoming message. The returned buffer belongs to the link and stays
  // valid until a later call delivers another message.
  bool RecvNextMsg(const uint8_t*& rbuff, int32_t& rsize) override {
    if (s_.connected && after_connect_) {
      // The delegate is moved out and cleared before it is called. It therefore runs once, and a
      // Connect made inside it can store a new callback without losing it.
      host::EmptyDelegate cb = std::move(after_connect_);
      after_connect_ = host::EmptyDelegate();
      cb();
    }
    // Bytes queued before the connection exists stay in the queue and leave in order once it is
    // up. What the callback above wrote goes out in the same call.
    while (s_.connected && queue_.CanRead()) {
      const uint8_t* b;
      int32_t n;
      queue_.GetNextReadBuff(b, n);
      s_.wire.insert(s_.wire.end(), b, b + n);
    }
    rbuff = nullptr;
    rsize = 0;
    if (!s_.connected || s_.incoming.empty()) return false;
    current_ = std::move(s_.incoming.front());
    s_.incoming.pop_front();
    rbuff = current_.data();
    rsize = static_cast<int32_t>(current_.size());
    return true;
  }

 private:
  FakeLinkState& s_;
  host::DoubleBuff queue_;
  host::EmptyDelegate after_connect_;
  std::vector<uint8_t> current_;
};

// Splits the link's outgoing bytes into frame texts (int32 little-endian length, then text).
inline std::vector<std::string> FramesOf(const std::vector<uint8_t>& wire) {
  // The length counts its own four bytes: 07 00 00 00 'a' 'b' 'c' has length 7, gives the text
  // "abc" and moves on by 7.
  std::vector<std::string> frames;
  size_t at = 0;
  while (at + 4 <= wire.size()) {
    uint32_t len = wire[at] | (wire[at + 1] << 8) | (wire[at + 2] << 16) |
                   (static_cast<uint32_t>(wire[at + 3]) << 24);
    // A length below 4 would make len - 4 wrap around, and a length of 0 would never advance the
    // loop.
    if (len < 4 || at + len > wire.size()) break;
    frames.emplace_back(reinterpret_cast<const char*>(wire.data()) + at + 4, len - 4);
    at += len;
  }
  EXPECT_EQ(at, wire.size()) << "trailing bytes that are no frame";
  return frames;
}

// A tool -> host command frame: 16-bit length, 16-bit type, text.
inline std::vector<uint8_t> CommandFrame(const std::string& text, uint16_t type = 7) {
  // The length covers the four header bytes: "hi" with type 7 becomes 06 00 07 00 'h' 'i'. It has
  // 16 bits, so the text may hold at most 65531 bytes.
  std::vector<uint8_t> f(4 + text.size());
  const auto len = static_cast<uint16_t>(f.size());
  f[0] = len & 0xFF, f[1] = len >> 8, f[2] = type & 0xFF, f[3] = type >> 8;
  std::memcpy(f.data() + 4, text.data(), text.size());
  return f;
}

struct RecordedReport {
  std::string host, url, query;
};

class RecordingRequest final : public host::WarnReportRequest {
 public:
  void SetWarnOnWWWFail(bool warn) override { warn_on_fail = warn; }
  // Starts as true so that a test can see whether the host has switched it off.
  bool warn_on_fail = true;
};

class LogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock must be in place before GCTime starts, and the folders before the log file is
    // opened.
    engine::SetClock(&clock);
    engine::Application::Instance().Configure(app.path(), data.path(), internal.path());
    FakeNetServices& net = OfferFake<FakeNetServices>();
    net.make_link = [this](int32_t buff, int32_t head, int32_t max) {
      link.buff_size = buff, link.head_size = head, link.max_chunks = max;
      ++link.links_made;
      return std::unique_ptr<host::IOToolLink>(std::make_unique<FakeLink>(link, buff, max));
    };
    net.http_access = [this](const std::string& h, const std::string& u,
                             const std::string& q) -> host::WarnReportRequest* {
      reports.push_back({h, u, q});
      // Each request is allocated separately, so the raw pointer handed to the host stays valid
      // when the vector grows. The fixture remains the owner.
      requests.push_back(std::make_unique<RecordingRequest>());
      return requests.back().get();
    };
    OfferFake<FakeClientRelease>().release_number = 2020062309;
    host::GCTime::Instance().Start();
    io().StartFileLog();
  }
  void TearDown() override {
    // The log is stopped while the clock and the folders still exist. Both are members of the
    // fixture and are destroyed after TearDown.
    io().Stop();
    engine::SetClock(nullptr);
  }
  static host::GCIO& io() { return host::GCIO::Instance(); }
  // One frame after ms milliseconds: the clock's time sample and the per-frame delegate.
  void Frame(int ms) {
    clock.AdvanceMillis(ms);
    host::GCTime::Instance().Update();
  }
  std::string Log() const { return data.Read("gc_output.txt"); }
  // Only lines that end in a newline are returned: "a\nb" gives just "a", so an unfinished last
  // line has to be checked through Log().
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    std::string text = Log();
    size_t at = 0;
    for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
      lines.push_back(text.substr(at, nl - at));
    return lines;
  }

  engine::ManualClock clock;
  TempDir app, data, internal;
  FakeLinkState link;
  std::vector<RecordedReport> reports;
  std::vector<std::unique_ptr<RecordingRequest>> requests;
};

}  // namespace gctest
