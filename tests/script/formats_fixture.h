// Helpers for the byte-format tests: a temporary persistent folder with the host log open
// (so tests can read the lines written), and hex conversion of byte strings.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "host/frame/gc_io.h"
#include "tests/support/temp_dir.h"

namespace gctest {

class FormatLogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Instance().Configure(app.path(), data.path(), internal.path());
    host::GCIO::Instance().StartFileLog();
    skip_ = Lines().size();  // the log's own opening lines
  }
  void TearDown() override { host::GCIO::Instance().Stop(); }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::string text = data.Exists("gc_output.txt") ? data.Read("gc_output.txt") : "";
    size_t at = 0;
    for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
      lines.push_back(text.substr(at, nl - at));
    return lines;
  }
  // Lines written since SetUp.
  std::vector<std::string> NewLines() const {
    std::vector<std::string> all = Lines();
    return std::vector<std::string>(all.begin() + std::min(skip_, all.size()), all.end());
  }
  bool Logged(const std::string& line) const {
    std::vector<std::string> lines = NewLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  TempDir app, data, internal;

 private:
  size_t skip_ = 0;
};

// "8B 01 00" -> bytes; spaces are ignored.
inline std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

inline std::string ToHex(const std::vector<uint8_t>& bytes) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ' ';
    out += d[bytes[i] >> 4];
    out += d[bytes[i] & 15];
  }
  return out;
}

}  // namespace gctest
