/*
 * Turns a downloaded answer held in memory into a finished file. WriteDownloadFile cuts the
 * metadata and then the digest off the answer's tail and streams the rest, inflated or as it is,
 * into a PartFile that finally takes the target's name. PartFile and SweepStaleDownloadParts share
 * one registry under a mutex, which lets the sweep tell a write in progress from a leftover.
 * Gunzip uses the same bounded inflater but collects the output in memory and lets errors reach
 * its caller as exceptions.
 */
#include "host/net/download_file.h"

#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string_view>

#include "host/frame/base_help.h"
#include "host/frame/error.h"
#include "host/frame/gc_io.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// Inflates gzip data, handing each piece of output to sink.
template <class Sink>
void Inflate(const uint8_t* data, size_t size, Sink&& sink) {
  // Adding 16 to the window bits makes zlib accept gzip framing alone; a bare zlib stream fails as
  // corrupt.
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) throw Error("gzip init failed");
  std::unique_ptr<z_stream, decltype(&inflateEnd)> guard(&z, inflateEnd);
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  uint8_t out[8000];
  uint64_t total = 0;
  const uint64_t limit = NetSettings::Instance().max_inflate_bytes;
  for (;;) {
    z.next_out = out;
    z.avail_out = sizeof out;
    int rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) throw Error("gzip data corrupt");
    size_t n = sizeof out - z.avail_out;
    total += n;
    // Checked before sink sees the piece: with a limit of 10000, the first 8000 bytes pass, the
    // second full buffer makes 16000 and raises, so sink got 8000.
    if (total > limit) throw Error("gzip data inflates beyond " + std::to_string(limit) + " bytes");
    if (n) sink(out, n);
    if (rc == Z_STREAM_END) return;
    // Covers input that stops early after a pass without output; a pass with no progress at all
    // gives Z_BUF_ERROR and raises above.
    if (n == 0 && z.avail_in == 0) throw Error("gzip data truncated");
  }
}

// Temporary files end with this; nothing else in a download folder does, so that the sweep
// can tell what a run that crashed left behind.
constexpr std::string_view kPartSuffix = ".download-part";

// Keeps names distinct between threads writing the same target; the process id in the name does so
// between processes.
std::atomic<uint32_t> g_temp_counter{0};

// The temporary files being written now, on any thread, and the folders already swept.
struct PartFiles {
  std::mutex mutex;
  std::set<std::string> writing;
  std::set<std::string> swept;
};
PartFiles& Parts() {
  // Not destroyed at exit, so a thread still writing then finds the mutex and the sets alive.
  static PartFiles* p = new PartFiles;
  return *p;
}

// Works on the spelling alone, without the disk. A write registers "a.download-part" while a sweep
// of "." lists "./a.download-part"; both become the first form and match.
std::string Normal(const fs::path& p) {
  return p.lexically_normal().string();
}

// One temporary file next to the target, known to the sweep while it exists; removed when
// dropped unless it was renamed over the target.
class PartFile {
 public:
  explicit PartFile(const std::string& target)
      : path_(target + "." + std::to_string(getpid()) + "-" +
              std::to_string(g_temp_counter.fetch_add(1)) + std::string(kPartSuffix)) {
    std::lock_guard<std::mutex> lock(Parts().mutex);
    // Registered before the file is created, so the sweep cannot meet a live file it does not
    // know.
    Parts().writing.insert(Normal(path_));
  }
  ~PartFile() {
    if (!renamed_) {
      std::error_code ignored;
      fs::remove(path_, ignored);
    }
    std::lock_guard<std::mutex> lock(Parts().mutex);
    Parts().writing.erase(Normal(path_));
  }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  const std::string& path() const { return path_; }
  void RenameTo(const std::string& target) {
    fs::rename(path_, target);
    renamed_ = true;
  }

 private:
  std::string path_;
  bool renamed_ = false;
};

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

std::vector<uint8_t> Gunzip(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  Inflate(data, size, [&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); });
  return out;
}

// The tail is read backwards: payload, 32-character digest, m bytes of metadata, 4 bytes holding
// m. For 100 bytes with m = 20, rest is 76, the digest starts at 44 and the payload is 44 bytes.
DownloadWriteResult WriteDownloadFile(const DownloadWrite& w) {
  DownloadWriteResult result;
  GCIO& io = GCIO::Instance();
  const std::vector<uint8_t>& answer = *w.answer;
  const int64_t answer_len = static_cast<int64_t>(answer.size());
  try {
    int64_t length = answer_len;
    if (w.remove_metadata) {
      if (length < 4) {
        io.WriteLine("GE_EXC_NET, file(" + w.path + ")size1(" + std::to_string(answer_len) + "|0|" +
                     std::to_string(length - 4) + ") error");
        result.upload_answer = true;
        return result;
      }
      int32_t m;
      std::memcpy(&m, answer.data() + length - 4, 4);
      int64_t rest = length - m - 4;
      if (rest <= 0 || rest > length) {
        io.WriteLine("GE_EXC_NET, file(" + w.path + ")size1(" + std::to_string(answer_len) + "|" +
                     std::to_string(m) + "|" + std::to_string(rest) + ") error");
        result.upload_answer = true;
        return result;
      }
      length = rest;
    }
    if (w.check_md5) {
      if (length - 32 <= 0) {
        io.WriteLine("GE_EXC_NET, file(" + w.path + ")size2(" + std::to_string(answer_len) + "|" +
                     std::to_string(length - 32) + ") error");
        result.upload_answer = true;
        return result;
      }
      // The digest covers the payload as sent, still compressed, and is compared as text, so
      // letter case counts.
      std::string computed = BaseHelp::GetBytesMD5(answer.data(), static_cast<size_t>(length - 32));
      std::string expected(reinterpret_cast<const char*>(answer.data()) + length - 32, 32);
      if (computed != expected) {
        io.WriteLine("GE_EXC_NET download file(" + w.url + ")download md5(" + computed +
                     ") != need md5(" + expected + ")");
        result.upload_answer = true;
        return result;
      }
      length -= 32;
    }
    PartFile temp(w.path);
    {
      std::unique_ptr<FILE, FileCloser> f(std::fopen(temp.path().c_str(), "wb"));
      if (!f) throw Error("cannot create file " + temp.path() + ": " + std::strerror(errno));
      auto put = [&](const uint8_t* p, size_t n) {
        if (std::fwrite(p, 1, n, f.get()) != n) throw Error("cannot write file " + temp.path());
      };
      if (w.gunzip)
        Inflate(answer.data(), static_cast<size_t>(length), put);
      else
        put(answer.data(), static_cast<size_t>(length));
      // Empties the stdio buffer into the kernel first; fsync would miss bytes still held in it.
      if (std::fflush(f.get()) != 0) throw Error("cannot write file " + temp.path());
      // On disk before it takes the target's name: after a power loss the target holds the
      // old content or the whole new one, never a renamed empty file.
      if (::fsync(fileno(f.get())) != 0)
        throw Error("cannot flush file " + temp.path() + " to disk: " + std::strerror(errno));
      // Released first, because fclose ends the stream even when it fails and the deleter must not
      // close it again.
      FILE* raw = f.release();
      if (std::fclose(raw) != 0) throw Error("cannot write file " + temp.path());
    }
    temp.RenameTo(w.path);
    result.ok = true;
    return result;
  } catch (const std::exception& e) {
    // By now unwinding has dropped the PartFile. Disk and gzip errors end here without asking for
    // an upload.
    io.WriteLine(FullErrorText(e));
    return result;
  }
}

void SweepStaleDownloadParts(const std::string& target_path) {
  fs::path folder = fs::path(target_path).parent_path();
  if (folder.empty()) folder = ".";
  PartFiles& parts = Parts();
  {
    std::lock_guard<std::mutex> lock(parts.mutex);
    // Marked before the listing, so a second caller returns at once, even while the first is still
    // sweeping.
    if (!parts.swept.insert(Normal(folder)).second) return;
  }
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.ends_with(kPartSuffix)) continue;
    std::error_code ignored;
    if (!it->is_regular_file(ignored)) continue;
    // Checked and removed under the lock: a write that registers the same name waits.
    std::lock_guard<std::mutex> lock(parts.mutex);
    if (parts.writing.count(Normal(it->path()))) continue;
    fs::remove(it->path(), ignored);
  }
}

}  // namespace host
