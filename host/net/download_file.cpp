#include "host/net/download_file.h"

#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "host/frame/base_help.h"
#include "host/frame/error.h"
#include "host/frame/gc_io.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// Inflates gzip data, handing each piece of output to sink.
template <class Sink>
void Inflate(const uint8_t* data, size_t size, Sink&& sink) {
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
    if (total > limit) throw Error("gzip data inflates beyond " + std::to_string(limit) + " bytes");
    if (n) sink(out, n);
    if (rc == Z_STREAM_END) return;
    if (n == 0 && z.avail_in == 0) throw Error("gzip data truncated");
  }
}

std::atomic<uint32_t> g_temp_counter{0};

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

std::vector<uint8_t> Gunzip(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  Inflate(data, size, [&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); });
  return out;
}

DownloadWriteResult WriteDownloadFile(const DownloadWrite& w) {
  DownloadWriteResult result;
  GCIO& io = GCIO::Instance();
  const std::vector<uint8_t>& answer = *w.answer;
  const int64_t answer_len = static_cast<int64_t>(answer.size());
  std::string temp;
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
    temp = w.path + ".part" + std::to_string(g_temp_counter.fetch_add(1));
    {
      std::unique_ptr<FILE, FileCloser> f(std::fopen(temp.c_str(), "wb"));
      if (!f) throw Error("cannot create file " + temp + ": " + std::strerror(errno));
      auto put = [&](const uint8_t* p, size_t n) {
        if (std::fwrite(p, 1, n, f.get()) != n) throw Error("cannot write file " + temp);
      };
      if (w.gunzip)
        Inflate(answer.data(), static_cast<size_t>(length), put);
      else
        put(answer.data(), static_cast<size_t>(length));
      if (std::fflush(f.get()) != 0) throw Error("cannot write file " + temp);
      FILE* raw = f.release();
      if (std::fclose(raw) != 0) throw Error("cannot write file " + temp);
    }
    fs::rename(temp, w.path);
    result.ok = true;
    return result;
  } catch (const std::exception& e) {
    io.WriteLine(FullErrorText(e));
    if (!temp.empty()) {
      std::error_code ignored;
      fs::remove(temp, ignored);
    }
    return result;
  }
}

}  // namespace host
