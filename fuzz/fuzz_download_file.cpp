// The download pipeline on arbitrary answers: metadata trailer, MD5 digest and gunzip, each
// switched by the first byte. Whatever the answer, the target path ends up holding a whole
// verified file or nothing, and no temporary file stays behind. With the "well formed" bit
// the harness builds the trailers (and the gzip stream) around the payload itself, and the
// file must then hold exactly that payload.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "host/frame/base_help.h"
#include "host/frame/gc_io.h"
#include "host/net/download_file.h"

namespace fs = std::filesystem;

namespace {

enum Flags : uint8_t { kMetadata = 1, kMd5 = 2, kGzip = 4, kWellFormed = 8 };

std::string Gzip(const std::string& data) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    __builtin_trap();
  std::string out(deflateBound(&z, data.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) __builtin_trap();
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path folder = fuzz::RunFolder("fuzz-download");
  // Far below the fuzzer's allocation limit: a bomb is refused, not followed.
  host::NetSettings::Instance().max_inflate_bytes = 1 << 20;
  fuzz::Input in(data, size);
  const uint8_t flags = in.Byte();
  const std::string metadata = in.Bytes(flags >> 4);
  const std::string payload = in.Rest();

  std::string answer = payload;
  if (flags & kWellFormed) {
    if (flags & kGzip) answer = Gzip(payload);
    if (flags & kMd5) answer += host::BaseHelp::GetBytesMD5(answer.data(), answer.size());
    if (flags & kMetadata) {
      answer += metadata;
      const int32_t m = static_cast<int32_t>(metadata.size());
      answer.append(reinterpret_cast<const char*>(&m), 4);
    }
  }
  const std::vector<uint8_t> bytes(answer.begin(), answer.end());
  const fs::path target = folder / "file.bin";
  host::DownloadWrite w;
  w.answer = &bytes;
  w.url = "http://127.0.0.1/file.bin";
  w.path = target.string();
  w.remove_metadata = flags & kMetadata;
  w.check_md5 = flags & kMd5;
  w.gunzip = flags & kGzip;
  const host::DownloadWriteResult r = host::WriteDownloadFile(w);

  if (r.ok != fs::exists(target)) __builtin_trap();
  if (r.ok && r.upload_answer) __builtin_trap();
  // The size checks refuse trailers with nothing before them, well formed or not.
  const bool nothing_before = payload.empty() && !(flags & kGzip);
  const bool expect_ok = (flags & kWellFormed) && !(nothing_before && (flags & (kMd5 | kMetadata)));
  if (expect_ok) {
    if (!r.ok) __builtin_trap();
    if (fuzz::ReadFile(target) != payload) __builtin_trap();
  }
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path() != target) __builtin_trap();
  fs::remove(target);

  // Gunzip alone, as plain accesses use it.
  try {
    std::vector<uint8_t> out = host::Gunzip(bytes.data(), bytes.size());
    if (out.size() > host::NetSettings::Instance().max_inflate_bytes) __builtin_trap();
  } catch (const std::exception&) {
  }
  // With reporting off the watcher keeps warning text until reporting is set again.
  host::GCIO::Instance().SetWarnReport(0, 0, std::nullopt, std::nullopt);
  return 0;
}
