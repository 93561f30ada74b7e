// Networking costs against plain baselines: loopback messages delivered by GCNet into a
// native and into a script callback (through the dispatcher script callables get) versus a
// minimal blocking read loop on the same kind of socket; and the download pipeline (digest,
// gunzip, write) of a 50 MB file versus `openssl md5` plus `gzip -d` on the same file, in
// wall time and in processor time (the baseline's counts its child processes). Rows are
// printed after the run.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <pybind11/embed.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "bench/ratio_report.h"
#include "bench/script_rig.h"
#include "host/frame/base_help.h"
#include "host/net/download_file.h"
#include "host/net/gc_net.h"
#include "host/script/delegate_bridge.h"
#include "tests/net/net_test_util.h"

namespace {

namespace py = pybind11;
// One request byte therefore brings back 64,000 bytes.
constexpr int kBatch = 1000;  // messages per round trip
// Counts the 4-byte header as well, and must fit in one byte because the header's second length
// byte is written as 0.
constexpr int kMsgSize = 64;

// Answers every byte it reads with kBatch framed messages of kMsgSize bytes.
class Blaster {
 public:
  // Prepares the whole batch once, so that answering costs only writes. One thread accepts and
  // each connection gets its own; all are detached and use this object, which must therefore never
  // be destroyed.
  Blaster() {
    fd_ = gctest::ListenLoopback(8, &port_);
    for (int k = 0; k < kBatch; ++k) {
      // The first two bytes are the length, low byte first: 64 + 0 × 256 = 64, header included.
      uint8_t m[kMsgSize] = {kMsgSize, 0, 1, 0};
      for (int i = 4; i < kMsgSize; ++i) m[i] = static_cast<uint8_t>(k + i);
      batch_.insert(batch_.end(), m, m + kMsgSize);
    }
    thread_ = std::thread([this] {
      for (;;) {
        int c = accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        std::thread([this, c] {
          char b;
          // Reads a single byte at a time, so the number of batches sent equals the number of
          // bytes received, whatever their value. A closed connection ends the loop.
          while (read(c, &b, 1) == 1) {
            size_t at = 0;
            while (at < batch_.size()) {
              // A write may take only part of the batch; the rest follows from where it stopped.
              ssize_t n = write(c, batch_.data() + at, batch_.size() - at);
              if (n <= 0) break;
              at += static_cast<size_t>(n);
            }
          }
          close(c);
        }).detach();
      }
    });
    thread_.detach();
  }
  int port() const { return port_; }

 private:
  int fd_;
  int port_;
  std::vector<uint8_t> batch_;
  std::thread thread_;
};

// Allocated once and never deleted, because the detached threads go on using it.
Blaster& TheBlaster() {
  static Blaster* b = new Blaster;
  return *b;
}

// GCNet connected to the blaster with a 4096-byte receive array and an 8-byte send array.
struct NetRig {
  std::vector<uint8_t> wbuf = std::vector<uint8_t>(8, 'g');
  // Raised by the message callback and read by Round without locking, so callbacks must run on the
  // thread that calls Update.
  int received = 0;
  // Returns only when the connection is up, so the first round can send at once.
  NetRig() {
    host::GCNet& net = host::GCNet::Instance();
    net.SetAfterConnectCallback({});
    net.Connect("127.0.0.1", TheBlaster().port());
    while (!net.socket.IsConnect()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Asks for one batch and drives GCNet until all of it has arrived. Buffers must be bound and a
  // callback that raises received must be set beforehand; without one the loop does not end.
  void Round() {
    host::GCNet& net = host::GCNet::Instance();
    received = 0;
    net.SendByteArray(1);
    while (received < kBatch) net.Update();
  }
};

// GCNet is a single instance, so the native and script benchmarks share this connection and each
// binds its own buffers and callback.
NetRig& Rig() {
  static NetRig* r = new NetRig;
  return *r;
}

void BM_GCNetNativeCallback(benchmark::State& state) {
  NetRig& rig = Rig();
  // Static, because GCNet is still bound to this memory after the function returns.
  static std::vector<uint8_t> rbuf(4096);
  uint64_t sum = 0;
  host::GCNet& net = host::GCNet::Instance();
  net.BindReadWriteBuffer({rbuf.data(), 4096, nullptr}, {rig.wbuf.data(), 8, nullptr});
  // The callback reads the message's length from the start of the buffer, a small use of the data
  // that the script version repeats.
  net.SetOnMsgCallback(host::EmptyDelegate::Of(&rig, "native", [&] {
    sum += rbuf[0] | (rbuf[1] << 8);
    ++rig.received;
  }));
  for (auto _ : state) rig.Round();
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBatch);
}
// Wall time is used because other threads produce the messages and waiting for them is part of a
// round. It also adds "/real_time" to the name, which main has to spell out.
BENCHMARK(BM_GCNetNativeCallback)->UseRealTime();

gcbench::ScriptRig& Scripts() {
  static gcbench::ScriptRig* r = new gcbench::ScriptRig;
  return *r;
}

// The interpreter lock is held for set-up and teardown only, not by this function during the timed
// rounds.
void BM_GCNetScriptCallback(benchmark::State& state) {
  NetRig& rig = Rig();
  host::EmptyDelegate on_msg;
  py::buffer_info view;
  {
    py::gil_scoped_acquire gil;
    py::dict g = *Scripts().globals;
    py::exec(R"(
rb = bytearray(4096)
total = 0
def on_msg():
    global total
    total += rb[0] | (rb[1] << 8)
)",
             g);
    // Asks for a writable view. While it is held, Python refuses to resize the bytearray, so the
    // pointer given to GCNet stays valid.
    view = py::buffer(g["rb"]).request(true);
    // The script callable as a callback property would take it, then the round's counter.
    on_msg = host::script::ToDelegate<>(g["on_msg"], "EmptyDelegate") +
             host::EmptyDelegate::Of(&rig, "count", [&] { ++rig.received; });
  }
  host::GCNet& net = host::GCNet::Instance();
  net.BindReadWriteBuffer({static_cast<uint8_t*>(view.ptr), 4096, nullptr},
                          {rig.wbuf.data(), 8, nullptr});
  net.SetOnMsgCallback(on_msg);
  for (auto _ : state) rig.Round();
  // The delegate and the view hold Python references, so they are emptied by hand under the lock:
  // gil is declared after them and would be released before their destructors ran.
  py::gil_scoped_acquire gil;
  net.SetOnMsgCallback({});
  on_msg = {};
  view = py::buffer_info();
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_GCNetScriptCallback)->UseRealTime();

// A stream socket may return fewer bytes than asked for, so this repeats until n bytes are in. It
// returns false on end of stream or error.
bool ReadExactly(int fd, uint8_t* p, size_t n) {
  while (n) {
    ssize_t r = read(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// Opens its own connection to the same blaster and takes each message in two parts, header then
// body, with no dispatch in between.
void BM_BlockingReadLoop(benchmark::State& state) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(TheBlaster().port()));
  connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // Large enough for the longest message a 16-bit length can describe.
  uint8_t buf[65536];
  uint64_t sum = 0;
  for (auto _ : state) {
    char g = 'g';
    if (write(fd, &g, 1) != 1) state.SkipWithError("write failed");
    for (int k = 0; k < kBatch; ++k) {
      ReadExactly(fd, buf, 4);
      int len = buf[0] | (buf[1] << 8);
      // The length includes the 4 header bytes already read, so 60 remain of a 64-byte message.
      ReadExactly(fd, buf + 4, static_cast<size_t>(len - 4));
      sum += static_cast<uint64_t>(len);
    }
  }
  benchmark::DoNotOptimize(sum);
  close(fd);
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_BlockingReadLoop)->UseRealTime();

// A 50 MB payload with the redundancy of real game data, gzipped, followed by its digest.
struct DownloadFixture {
  std::string dir = (std::filesystem::temp_directory_path() / "gchost-net-bench").string();
  std::string gz_path = dir + "/payload.gz";
  std::vector<uint8_t> answer;
  DownloadFixture() {
    std::filesystem::create_directories(dir);
    // A fixed seed gives the same payload on every run.
    std::mt19937 gen(7);
    std::vector<uint8_t> payload(50u << 20);
    // About one byte in four is random; the others follow a repeating run from 'a' to 'p', so the
    // data shrinks but not to almost nothing.
    for (size_t i = 0; i < payload.size(); ++i)
      payload[i] = static_cast<uint8_t>((gen() % 4 == 0) ? gen() : 'a' + i % 16);
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer, which `gzip -d`
    // needs.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // With room for the worst case, a single deflate call with Z_FINISH can complete the stream;
    // the buffer is cut to the real size afterwards.
    answer.resize(deflateBound(&z, payload.size()));
    z.next_in = payload.data();
    z.avail_in = static_cast<uInt>(payload.size());
    z.next_out = answer.data();
    z.avail_out = static_cast<uInt>(answer.size());
    deflate(&z, Z_FINISH);
    answer.resize(z.total_out);
    deflateEnd(&z);
    FILE* f = std::fopen(gz_path.c_str(), "wb");
    std::fwrite(answer.data(), 1, answer.size(), f);
    std::fclose(f);
    // The digest covers the compressed bytes and is appended only after the file is written, so
    // the tools read a plain gzip file while the host gets data plus digest.
    std::string md5 = host::BaseHelp::GetBytesMD5(answer.data(), answer.size());
    answer.insert(answer.end(), md5.begin(), md5.end());
  }
};

// Stays null when a filter leaves out both download benchmarks; main then has no folder to remove.
DownloadFixture* g_download = nullptr;
DownloadFixture& Download() {
  if (!g_download) g_download = new DownloadFixture;
  return *g_download;
}

// User plus system time, for this process or for its finished children, depending on who.
double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_DownloadPipeline(benchmark::State& state) {
  DownloadFixture& d = Download();
  host::DownloadWrite w;
  w.answer = &d.answer;
  w.url = "http://bench/payload";
  w.path = d.dir + "/host_out.bin";
  w.check_md5 = true;
  w.gunzip = true;
  // Taken after Download() has built the payload, so compressing it is not charged to the
  // pipeline.
  double cpu = CpuSeconds(RUSAGE_SELF);
  for (auto _ : state)
    if (!host::WriteDownloadFile(w).ok) state.SkipWithError("pipeline failed");
  state.counters["cpu_s"] =
      (CpuSeconds(RUSAGE_SELF) - cpu) / static_cast<double>(state.iterations());
  // Throughput counts the unpacked size, as the baseline does.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(50u << 20));
}
BENCHMARK(BM_DownloadPipeline)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_OpensslMd5GzipD(benchmark::State& state) {
  DownloadFixture& d = Download();
  // The && makes a failure of either tool show in the exit status, which the loop checks.
  std::string cmd = "openssl md5 " + d.gz_path + " >/dev/null && gzip -dc " + d.gz_path + " > " +
                    d.dir + "/tool_out.bin";
  double cpu = CpuSeconds(RUSAGE_CHILDREN);
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("openssl or gzip failed");
  // The work is done by the shell's children, which the process's own time leaves out.
  state.counters["cpu_s"] =
      (CpuSeconds(RUSAGE_CHILDREN) - cpu) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(50u << 20));
}
BENCHMARK(BM_OpensslMd5GzipD)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

// The interpreter is set up before any benchmark runs, and its files are removed after the last
// one.
int main(int argc, char** argv) {
  Scripts();
  // The iteration count and the wall-time setting are part of the registered names, so changing
  // Iterations(3) means changing these strings.
  const char* download = "BM_DownloadPipeline/iterations:3/real_time";
  const char* tools = "BM_OpensslMd5GzipD/iterations:3/real_time";
  gcbench::RunAndPrintRatios(
      argc, argv,
      {{"net driver into a native callback (per message)", "BM_GCNetNativeCallback/real_time",
        "BM_BlockingReadLoop/real_time", "minimal blocking read loop", 1.1},
       {"net driver into a script callback, real dispatcher (per message)",
        "BM_GCNetScriptCallback/real_time", "BM_BlockingReadLoop/real_time",
        "minimal blocking read loop", 1.5},
       {"download pipeline, 50 MB (wall time)", download, tools, "openssl md5 + gzip -d",
        gcbench::kNoGoal},
       {"download pipeline, 50 MB (processor time)", download, tools,
        "openssl md5 + gzip -d, child processes counted", gcbench::kNoGoal, "cpu_s"}});
  // With an error code, a folder that cannot be removed does not throw.
  std::error_code ec;
  if (g_download) std::filesystem::remove_all(g_download->dir, ec);
  Scripts().RemoveFiles();
  return 0;
}
