// The game-server link's receive framing over a fake byte stream: the first bytes of the
// input set the buffer size and how many bytes each read delivers, the rest is the stream.
// Every message handed out is whole (its length field is its size, at least the head and
// at most the buffer), the messages are the stream in order, and framing stops for good at
// the first length that cannot be framed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_input.h"
#include "host/net/recv_framing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int32_t kHead = 4;
  fuzz::Input in(data, size);
  // The host's links use 65536; smaller buffers reach the "beyond the buffer" case.
  const int32_t buff_size = in.Byte() & 1 ? 65536 : kHead + in.Byte();
  const std::string pieces = in.Short();  // read sizes, cycled; 0 = nothing ready this time
  const std::string stream = in.Rest();

  host::RecvFraming framing(buff_size, kHead);
  size_t at = 0, piece = 0, idle = 0;
  bool failed = false;
  auto source = [&](uint8_t* into, size_t max) -> int64_t {
    if (at == stream.size()) return -1;  // the peer closed the link
    size_t n = pieces.empty() ? max : static_cast<uint8_t>(pieces[piece++ % pieces.size()]);
    n = std::min({n, max, stream.size() - at});
    std::memcpy(into, stream.data() + at, n);
    at += n;
    if (n) idle = 0;
    return static_cast<int64_t>(n);
  };
  std::string delivered;
  while (!failed && idle < 1000) {  // idle: calls since the last byte arrived
    const uint8_t* msg = nullptr;
    int32_t len = 0;
    switch (framing.Next(source, msg, len)) {
      case host::RecvFraming::Step::kMessage: {
        if (!msg || len < kHead || len > buff_size) __builtin_trap();
        if ((msg[0] | (msg[1] << 8)) != len) __builtin_trap();
        if (framing.LastMsgSize() != len) __builtin_trap();
        delivered.append(reinterpret_cast<const char*>(msg), static_cast<size_t>(len));
        if (delivered.compare(0, std::string::npos, stream, 0, delivered.size()) != 0)
          __builtin_trap();
        break;
      }
      case host::RecvFraming::Step::kWaiting:
        if (msg || len) __builtin_trap();
        ++idle;
        break;
      case host::RecvFraming::Step::kBroken:
        failed = true;
        break;
    }
  }
  // Nothing is read beyond the message being assembled and one read-ahead buffer.
  if (at > delivered.size() + 2 * static_cast<size_t>(buff_size)) __builtin_trap();
  // The stream ends, and its end breaks the link, unless every read delivers nothing.
  if (!failed && pieces.find_first_not_of('\0') != std::string::npos) __builtin_trap();
  if (!failed && pieces.empty()) __builtin_trap();
  return 0;
}
