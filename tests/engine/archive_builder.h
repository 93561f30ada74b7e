// Test helpers for asset archives: runs the archive builder of tools/ on a folder, writes
// raw zips for malformed cases, and makes small PNG, WAV and pack-format contents.
#pragma once

#include <sys/wait.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace gctest {

// Builds output from the folder source with the project's builder; the exit status.
inline int BuildArchive(const std::string& source, const std::string& output,
                        const std::string& prefix = "") {
  std::string cmd = "/usr/bin/python3 '" + SourceDir() + "/tools/build_archive.py' '" + source +
                    "' '" + output + "' --prefix '" + prefix + "' >/dev/null 2>&1";
  int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A zip with exactly these entries, for archives the builder would refuse to make.
inline void WriteZip(const std::string& path,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) throw std::runtime_error("cannot create " + path);
  for (auto& [name, content] : entries) {
    void* copy = std::malloc(content.size() + 1);
    std::copy(content.begin(), content.end(), static_cast<char*>(copy));
    zip_source_t* s = zip_source_buffer(z, copy, content.size(), 1);
    zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE);
  }
  if (zip_close(z) != 0) throw std::runtime_error("cannot write " + path);
}

namespace detail {
inline uint32_t Crc32(const std::string& s) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char ch : s) {
    c ^= ch;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}
inline void Be32(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
}
inline void Chunk(std::string& out, const std::string& type, const std::string& data) {
  Be32(out, static_cast<uint32_t>(data.size()));
  std::string td = type + data;
  out += td;
  Be32(out, Crc32(td));
}
}  // namespace detail

// A valid, all-black RGBA PNG of the given size (stored deflate blocks).
inline std::string PngBytes(int w, int h) {
  std::string ihdr;
  detail::Be32(ihdr, static_cast<uint32_t>(w));
  detail::Be32(ihdr, static_cast<uint32_t>(h));
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  std::string raw(static_cast<size_t>(h) * (1 + 4 * static_cast<size_t>(w)), '\0');
  std::string z = "\x78\x01";
  for (size_t pos = 0; pos < raw.size() || pos == 0;) {
    size_t n = std::min<size_t>(65535, raw.size() - pos);
    bool last = pos + n >= raw.size();
    z += static_cast<char>(last ? 1 : 0);
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z += raw.substr(pos, n);
    pos += n;
    if (last) break;
  }
  uint32_t a = 1, b = 0;
  for (unsigned char ch : raw) {
    a = (a + ch) % 65521;
    b = (b + a) % 65521;
  }
  detail::Be32(z, (b << 16) | a);
  std::string png = "\x89PNG\r\n\x1a\n";
  detail::Chunk(png, "IHDR", ihdr);
  detail::Chunk(png, "IDAT", z);
  detail::Chunk(png, "IEND", "");
  return png;
}

// A 16-bit mono PCM WAV of the given number of samples.
inline std::string WavBytes(int rate, int samples) {
  auto le32 = [](std::string& o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto le16 = [](std::string& o, uint16_t v) {
    o += static_cast<char>(v & 0xFF);
    o += static_cast<char>(v >> 8);
  };
  std::string o = "RIFF";
  le32(o, 36 + samples * 2);
  o += "WAVEfmt ";
  le32(o, 16);
  le16(o, 1);
  le16(o, 1);
  le32(o, rate);
  le32(o, rate * 2);
  le16(o, 2);
  le16(o, 16);
  o += "data";
  le32(o, samples * 2);
  o += std::string(static_cast<size_t>(samples) * 2, '\0');
  return o;
}

// A list of strings in the host's pack format.
inline std::string PackStrings(const std::vector<std::string>& items) {
  std::string o = "\x96";
  o += static_cast<char>(items.size() & 0xFF);
  o += static_cast<char>(items.size() >> 8);
  for (const std::string& s : items) {
    o += '\x90';
    o += static_cast<char>(s.size() & 0xFF);
    o += static_cast<char>(s.size() >> 8);
    o += s;
  }
  return o;
}

}  // namespace gctest
