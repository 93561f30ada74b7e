/*
 * Walks a shared stream of int32 values and turns it into function calls. A binding supplies the
 * bytes, SetWriteCnt says how many integers are ready, and CallAll or the per-frame Update drives
 * CallTo. CallTo reads a command number, then the chosen function pulls its arguments through
 * ReadNextInt32, so both advance the one read_cnt. A function that reads too few or too many
 * integers misplaces the next command.
 */
#include "host/script/gc_batch_call.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/frame/error.h"
#include "host/frame/gc_io.h"
#include "host/frame/gc_time.h"

namespace host {

GCBatchCall& GCBatchCall::Instance() {
  static GCBatchCall* p = new GCBatchCall;
  return *p;
}

// Leaves read_cnt and write_cnt alone, so a new binding does not rewind the stream.
void GCBatchCall::BindInt32Buffer(const uint8_t* head, int32_t byte_size,
                                  std::shared_ptr<void> keep) {
  Guard([&] {
    buffer.reset();
    buffer_head = nullptr;
    buffer_byte_size = 0;
    buffer = std::move(keep);
    buffer_head = head;
    buffer_byte_size = head && byte_size > 0 ? byte_size : 0;
  });
}

void GCBatchCall::BindInt32BufferNotByteArray() {
  GCIO::Instance().WriteLine("GE_EXC, buffer is not bytearray");
}

void GCBatchCall::SetWriteCnt(int32_t int_cnt) {
  // Widened first, since 2^30 * 4 would overflow int32. With 400 bytes bound, 100 is accepted; 101
  // is logged and the former count stays.
  if (static_cast<int64_t>(int_cnt) * 4 <= buffer_byte_size) {
    write_cnt = int_cnt;
    return;
  }
  GCIO::Instance().WriteLine("GE_EXC, int cnt(" + std::to_string(int_cnt) +
                             ") * 4 > buffer_byte_size(" + std::to_string(buffer_byte_size) + ")");
}

// A refusal returns 0, which is also a legal stream value; only an unmoved read_cnt tells them
// apart.
int32_t GCBatchCall::ReadNextInt32() {
  if (!buffer_head) {
    GCIO::Instance().WriteLine("GE_EXC, ReadNextInt32 without buffer.");
    return 0;
  }
  if (read_cnt >= write_cnt) {
    GCIO::Instance().WriteLine("GE_EXC, read cnt(" + std::to_string(read_cnt) + ") > write cnt(" +
                               std::to_string(write_cnt) + ")");
    return 0;
  }
  // A smaller buffer bound after SetWriteCnt leaves write_cnt beyond it: never read outside.
  if ((static_cast<int64_t>(read_cnt) + 1) * 4 > buffer_byte_size) {
    GCIO::Instance().WriteLine("GE_EXC, read cnt(" + std::to_string(read_cnt) +
                               ") * 4 >= buffer_byte_size(" + std::to_string(buffer_byte_size) +
                               ")");
    return 0;
  }
  const uint8_t* p = buffer_head + 4 * static_cast<size_t>(read_cnt);
  uint32_t u = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  ++read_cnt;
  return static_cast<int32_t>(u);
}

void GCBatchCall::SetFunction(int32_t id, EmptyDelegate function) {
  if (id < 0 || id >= kFunctionCount)
    throw Error("function id(" + std::to_string(id) + ") out of range");
  EmptyDelegate old = std::move(function_list[id]);
  function_list[id] = std::move(function);
  // The new value is already stored, so callables it shares with the old one can be spared:
  // replacing A+B by B disposes of A alone.
  for (const auto& t : old.targets()) {
    if (!t.script) continue;
    const auto& kept = function_list[id].targets();
    bool still_used =
        std::any_of(kept.begin(), kept.end(), [&](const auto& k) { return k.script == t.script; });
    if (!still_used) t.script->Dispose();
  }
}

void GCBatchCall::CallTo(int32_t to_cnt) {
  int32_t limit = std::min(write_cnt, to_cnt);
  while (read_cnt < limit) {
    int32_t before = read_cnt;
    int32_t h = ReadNextInt32();
    // A refused read (logged) does not move: stop rather than spin on it.
    if (read_cnt == before) return;
    if (h > 0) {
      GCIO::Instance().WriteLine("GE_EXC, find batch call serious error");
      return;
    }
    // Commands are stored negated: -3 selects slot 3, and 0 selects slot 0. Negating in 64 bits
    // keeps INT32_MIN from overflowing.
    int64_t id = -static_cast<int64_t>(h);
    if (id >= kFunctionCount) {
      GCIO::Instance().WriteLine("function id(" + std::to_string(id) + ") too big");
      return;
    }
    // Held by value: a function may replace its own slot while it runs.
    EmptyDelegate f = function_list[id];
    if (!f) {
      GCIO::Instance().WriteLine("function id(" + std::to_string(id) + ") is null");
      return;
    }
    Guard([&] { f(); });
  }
}

void GCBatchCall::CallAll() {
  if (read_cnt < write_cnt) CallTo(write_cnt);
  // Rewinds even when CallTo stopped early, so the commands after a bad one are dropped.
  read_cnt = 0;
}

void GCBatchCall::Start() {
  GCTime& t = GCTime::Instance();
  t.SetUpdateCallback(t.UpdateCallback() + EmptyDelegate::Member<&GCBatchCall::Update>(this));
}

void GCBatchCall::Update() {
  int32_t pending = write_cnt - read_cnt;
  if (pending <= 0) return;
  // With the default of 100, 900 pending integers give a step of 100 and 6000 give 200, so a large
  // backlog drains faster.
  int32_t step = std::max(call_cnt_per_update, pending / 30);
  int64_t to = static_cast<int64_t>(read_cnt) + step;
  CallTo(static_cast<int32_t>(std::min<int64_t>(to, INT32_MAX)));
}

}  // namespace host
