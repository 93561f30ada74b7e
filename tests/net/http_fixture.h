// A player on a manual clock (100 ms frames) with the clock started, the log open, and the
// HTTP file server on loopback serving a temporary folder and taking uploads into another.
#pragma once

#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "host/frame/gc_io.h"
#include "host/frame/gc_time.h"
#include "tests/net/net_test_util.h"
#include "tests/net/server_process.h"
#include "tests/support/player_fixture.h"

namespace gctest {

inline std::vector<uint8_t> GzipBytes(const std::vector<uint8_t>& in) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> out(deflateBound(&z, in.size()) + 64);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline std::vector<uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}
inline std::string Text(const std::vector<uint8_t>& b) {
  return {b.begin(), b.end()};
}

class HttpFixture : public PlayerFixture {
 protected:
  HttpFixture() : PlayerFixture(100) {}
  void SetUp() override {
    PlayerFixture::SetUp();
    host::GCIO::Instance().StartFileLog();
    host::GCTime::Instance().Start();
    server = std::make_unique<ServerProcess>(
        "http_server.py", std::vector<std::string>{"--root", www.path(), "--upload", up.path()});
  }
  void TearDown() override {
    server.reset();
    host::GCIO::Instance().Stop();
    PlayerFixture::TearDown();
  }
  // One frame of the host: the player and the clock's drive; a little real time passes
  // so that loopback transfers make progress.
  void Frame() {
    player->Step();
    host::GCTime::Instance().Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(frame_sleep_ms));
  }
  // Real time per frame: a test that counts virtual seconds gives each transfer enough.
  int frame_sleep_ms = 1;
  template <class Done>
  bool FramesUntil(Done done, int max_frames = 5000) {
    for (int i = 0; i < max_frames; ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  std::string Log() const { return data.Read("gc_output.txt"); }
  int CountInLog(const std::string& needle) const {
    std::string log = Log();
    int n = 0;
    for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
    return n;
  }
  int Requests(const std::string& path) {
    std::string r = server->Ask(R"({"cmd":"count","path":")" + path + R"("})");
    return r.rfind("count ", 0) == 0 ? std::stoi(r.substr(6)) : -1;
  }
  void Fault(const std::string& json) { ASSERT_EQ(server->Ask(json), "ok"); }

  TempDir www, up;
  std::unique_ptr<ServerProcess> server;
};

}  // namespace gctest
