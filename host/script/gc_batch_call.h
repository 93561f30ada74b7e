// Batched host calls: scripts write int32 commands into a byte array they own and share;
// the host walks it in place, calling one of ten registered functions per command.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "host/frame/delegate.h"

namespace host {

// Each command function pulls its own arguments from the stream with ReadNextInt32().
class GCBatchCall {
 public:
  static constexpr int32_t kFunctionCount = 10;

  static GCBatchCall& Instance();

  // Binds the script's byte array as the stream: its bytes are read in place at head for
  // byte_size bytes. keep holds the script object (and whatever pins its storage) until
  // the next binding replaces it; head must stay valid while keep lives.
  void BindInt32Buffer(const uint8_t* head, int32_t byte_size, std::shared_ptr<void> keep);
  // For a binding given something that is not a byte array: logs, keeps the old binding.
  void BindInt32BufferNotByteArray();

  void SetWriteCnt(int32_t int_cnt);
  int32_t ReadNextInt32();
  void SetCallCntPerUpdate(int32_t n) { call_cnt_per_update = n; }
  // Stores a command function in slot id (0..9), releasing the script callables of the
  // value it replaces. An id out of range raises an error.
  void SetFunction(int32_t id, EmptyDelegate function);

  void CallAll();
  // Runs commands until read_cnt reaches the smaller of write_cnt and to_cnt (tested
  // between commands only).
  void CallTo(int32_t to_cnt);
  // Chains Update onto the clock's per-frame delegate; there is no stop.
  void Start();
  // The per-frame step: at least call_cnt_per_update integers, and at least a thirtieth
  // of what is pending.
  void Update();

  int32_t read_cnt = 0;
  int32_t write_cnt = 0;
  int32_t call_cnt_per_update = 100;
  const uint8_t* buffer_head = nullptr;
  int32_t buffer_byte_size = 0;
  std::shared_ptr<void> buffer;
  std::array<EmptyDelegate, kFunctionCount> function_list;

 private:
  GCBatchCall() = default;
};

}  // namespace host
