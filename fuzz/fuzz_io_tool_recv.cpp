// What the log takes from the developer's IO tool: the tool's byte stream, framed as the
// log's link frames it, and the command text of each frame. A command is exactly the bytes
// after the head of a frame of at least 5 bytes; shorter frames carry none.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "fuzz/fuzz_input.h"
#include "host/frame/io_tool_link.h"
#include "host/net/recv_framing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const size_t piece = in.Byte() + 1;  // bytes per read: the tool's segments
  const std::string stream = in.Rest();
  host::RecvFraming framing(host::kIOToolBuffSize, host::kIOToolHeadSize);
  size_t at = 0;
  auto source = [&](uint8_t* into, size_t max) -> int64_t {
    if (at == stream.size()) return -1;
    size_t n = std::min({piece, max, stream.size() - at});
    std::memcpy(into, stream.data() + at, n);
    at += n;
    return static_cast<int64_t>(n);
  };
  for (;;) {
    const uint8_t* msg = nullptr;
    int32_t len = 0;
    host::RecvFraming::Step step = framing.Next(source, msg, len);
    if (step == host::RecvFraming::Step::kBroken) break;
    if (step != host::RecvFraming::Step::kMessage) continue;
    std::optional<std::string> command = host::IOToolCommandOf(msg, len);
    if (command.has_value() != (len >= 5)) __builtin_trap();
    if (command && command->compare(0, std::string::npos,
                                    reinterpret_cast<const char*>(msg) + host::kIOToolHeadSize,
                                    static_cast<size_t>(len - host::kIOToolHeadSize)) != 0)
      __builtin_trap();
  }
  return 0;
}
