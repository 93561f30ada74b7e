/*
 * Runs batches of commands packed in an int32 stream and checks what is called, logged and
 * consumed. A command starts with a header that is zero or negative, whose negation is the
 * function id, and the function then reads its own arguments from the same stream. A test binds a
 * buffer, announces how many integers it holds, fills function slots, and then runs the batch at
 * once or over clock updates. The batch caller is one shared instance, so SetUp puts its two
 * counters back to zero before each test.
 */
#include "host/script/gc_batch_call.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "host/frame/error.h"
#include "host/frame/gc_time.h"
#include "tests/script/formats_fixture.h"

namespace {

using host::EmptyDelegate;
using host::GCBatchCall;

// The script's int32 stream and the host's batch caller with recording command functions.
class GCBatchCallTest : public gctest::FormatLogFixture {
 protected:
  GCBatchCall& bc = GCBatchCall::Instance();

  void SetUp() override {
    FormatLogFixture::SetUp();
    bc.read_cnt = bc.write_cnt = 0;  // in case the tests share one process
  }

  void Bind(std::vector<int32_t> ints, size_t extra_bytes = 0) {
    // The caller is given a raw pointer and no owner, so the bytes are kept in a member that
    // outlives the call.
    buffer.assign(ints.size() * 4 + extra_bytes, 0);
    std::memcpy(buffer.data(), ints.data(), ints.size() * 4);
    bc.BindInt32Buffer(buffer.data(), static_cast<int32_t>(buffer.size()), nullptr);
  }
  void Stream(std::vector<int32_t> ints) {
    // Binding comes first because SetWriteCnt checks the count against the size of the bound
    // buffer.
    Bind(ints);
    bc.SetWriteCnt(static_cast<int32_t>(ints.size()));
  }
  // Function id reads n arguments and records "id:a,b".
  void Reads(int32_t id, int n) {
    bc.SetFunction(id, EmptyDelegate::Of(this, nullptr, [this, id, n] {
                     // The arguments are taken when the command runs, in stream order. After
                     // Reads(1, 2), the stream -1, 3, 4 records "1:3,4".
                     std::string s = std::to_string(id) + ":";
                     for (int i = 0; i < n; ++i)
                       s += (i ? "," : "") + std::to_string(bc.ReadNextInt32());
                     calls.push_back(s);
                   }));
  }

  std::vector<uint8_t> buffer;
  std::vector<std::string> calls;
};

TEST_F(GCBatchCallTest, SetWriteCntMustFitTheBuffer) {
  buffer.assign(40, 0);
  bc.BindInt32Buffer(buffer.data(), 40, nullptr);
  bc.SetWriteCnt(10);
  EXPECT_EQ(bc.write_cnt, 10);
  bc.SetWriteCnt(11);
  EXPECT_EQ(bc.write_cnt, 10);
  EXPECT_TRUE(Logged("GE_EXC, int cnt(11) * 4 > buffer_byte_size(40)"));
  // The wrapped product would be 4, which fits in 40 bytes, so a check done in int32 would accept
  // the count.
  bc.SetWriteCnt(0x40000001);  // times 4 wraps in int32 arithmetic
  EXPECT_EQ(bc.write_cnt, 10);
}

TEST_F(GCBatchCallTest, CallAllRunsEveryCommandAndRewinds) {
  // Header 0 calls function 0, which reads 7. Header -1 calls function 1, which reads 3 and 4.
  // That uses all five integers, and CallAll then sets the read count back to 0.
  Stream({0, 7, -1, 3, 4});
  Reads(0, 1);
  Reads(1, 2);
  bc.CallAll();
  EXPECT_EQ(calls, (std::vector<std::string>{"0:7", "1:3,4"}));
  EXPECT_EQ(bc.read_cnt, 0);
  EXPECT_EQ(bc.write_cnt, 5) << "the next batch is announced with SetWriteCnt";
  bc.CallAll();
  EXPECT_EQ(calls.size(), 4u) << "the same batch again";
}

TEST_F(GCBatchCallTest, StreamErrorsStopTheRun) {
  // A positive header, an id beyond the table and an empty slot each stop the run just after the
  // header, hence a read count of 1. INT32_MIN has no positive counterpart in int32, so its id
  // must be worked out in a wider type. In the last row one good command uses two integers and the
  // bad header a third, and the 0, 2 behind it stays unread.
  struct Case {
    std::vector<int32_t> stream;
    const char* line;
    std::vector<std::string> calls;
    int32_t read_cnt;
  } cases[] = {
      {{5}, "GE_EXC, find batch call serious error", {}, 1},
      {{-12}, "function id(12) too big", {}, 1},
      {{INT32_MIN}, "function id(2147483648) too big", {}, 1},
      {{-3}, "function id(3) is null", {}, 1},
      {{0, 1, -3, 0, 2}, "function id(3) is null", {"0:1"}, 3},
  };
  for (const Case& c : cases) {
    calls.clear();
    bc.read_cnt = 0;
    Stream(c.stream);
    Reads(0, 1);
    bc.SetFunction(3, EmptyDelegate());
    // CallTo leaves the read count where the run stopped, so the table can check it. The limit of
    // 100 lies beyond each stream here.
    bc.CallTo(100);
    EXPECT_TRUE(Logged(c.line)) << c.line;
    EXPECT_EQ(calls, c.calls) << c.line;
    EXPECT_EQ(bc.read_cnt, c.read_cnt) << c.line;
  }
}

TEST_F(GCBatchCallTest, FunctionErrorIsLoggedAndTheNextCommandRuns) {
  // Function 2 throws before reading anything, so the next integer, 0, is still a proper header.
  // The run carries on from there and calls function 0 with 9.
  Stream({-2, 0, 9});
  bc.SetFunction(2, EmptyDelegate::Of(this, nullptr, [] { throw host::Error("boom in 2"); }));
  Reads(0, 1);
  bc.CallAll();
  EXPECT_EQ(calls, (std::vector<std::string>{"0:9"}));
  std::vector<std::string> lines = NewLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("boom in 2", 0) == 0; }));
}

TEST_F(GCBatchCallTest, ReadsBeyondTheStreamGiveZeros) {
  // The header and the 4 bring the read count to 2, equal to the write count. The two further
  // reads are refused, logged and answered with 0.
  Stream({-1, 4});
  Reads(1, 3);
  bc.CallAll();
  EXPECT_EQ(calls, (std::vector<std::string>{"1:4,0,0"}));
  EXPECT_TRUE(Logged("GE_EXC, read cnt(2) > write cnt(2)"));

  bc.read_cnt = 0;
  bc.BindInt32Buffer(nullptr, 0, nullptr);
  EXPECT_EQ(bc.ReadNextInt32(), 0);
  EXPECT_TRUE(Logged("GE_EXC, ReadNextInt32 without buffer."));
  EXPECT_EQ(bc.read_cnt, 0);
}

TEST_F(GCBatchCallTest, ASmallerRebindNeverReadsOutsideTheBuffer) {
  Stream({0, 1, 0, 2, 0, 3});
  Reads(0, 1);
  // Eight zero bytes hold two integers: header 0 and argument 0, recorded as "0:0". The old write
  // count of 6 would allow more, but the next read would start at byte 8, so the check on the
  // buffer size has to stop it.
  std::vector<uint8_t> small(8, 0);
  bc.BindInt32Buffer(small.data(), 8, nullptr);  // write_cnt is still 6
  bc.CallAll();
  EXPECT_EQ(calls, (std::vector<std::string>{"0:0"})) << "the refused header ends the run";
  EXPECT_TRUE(Logged("GE_EXC, read cnt(2) * 4 >= buffer_byte_size(8)"));
}

TEST_F(GCBatchCallTest, BindingReleasesThePreviousBuffer) {
  auto first = std::make_shared<int>(1);
  std::weak_ptr<int> watch = first;
  buffer.assign(8, 0);
  // The caller now holds the only strong reference, so the weak pointer shows exactly when it lets
  // go. Binding the same address again must still drop the old owner.
  bc.BindInt32Buffer(buffer.data(), 8, std::move(first));
  EXPECT_FALSE(watch.expired());
  bc.BindInt32Buffer(buffer.data(), 8, nullptr);
  EXPECT_TRUE(watch.expired());
  bc.BindInt32BufferNotByteArray();
  EXPECT_TRUE(Logged("GE_EXC, buffer is not bytearray"));
  EXPECT_EQ(bc.buffer_byte_size, 8) << "the old binding stays";
}

TEST_F(GCBatchCallTest, PerFrameModeSpreadsTheStreamOverFrames) {
  // 1500 commands of two integers: 3000 pending.
  std::vector<int32_t> ints;
  for (int i = 0; i < 1500; ++i) ints.insert(ints.end(), {0, i});
  Stream(ints);
  Reads(0, 1);
  host::GCTime& t = host::GCTime::Instance();
  // After Start, each clock update runs a share of the stream: the larger of the set amount and a
  // thirtieth of what is pending, with the last command always finished. An amount of 101 from
  // position 100 aims at 201, and the command begun at 200 ends at 202. Then 2798 / 30 gives 93,
  // aiming at 295, and the command crossing it ends at 296.
  bc.Start();
  t.Update();
  EXPECT_EQ(calls.size(), 50u) << "at least 100 integers";
  EXPECT_EQ(bc.read_cnt, 100);
  bc.SetCallCntPerUpdate(101);
  t.Update();
  EXPECT_EQ(bc.read_cnt, 202) << "the command crossing the amount runs to its end";
  EXPECT_EQ(calls.back(), "0:100");
  bc.SetCallCntPerUpdate(1);
  t.Update();
  EXPECT_EQ(bc.read_cnt, 202 + 94) << "a thirtieth of the 2798 pending";
  // The share shrinks with the pending count until each update runs a single command, so the tail
  // needs many updates. 200 are enough to drain it.
  for (int i = 0; i < 200; ++i) t.Update();
  EXPECT_EQ(bc.read_cnt, 3000);
  EXPECT_EQ(calls.size(), 1500u);
  EXPECT_EQ(calls.back(), "0:1499");
}

// Counts Dispose calls in an integer owned by the test, which can still be read after the handle
// is gone.
class DisposeCounter final : public host::ScriptHandle {
 public:
  explicit DisposeCounter(int& n) : n_(n) {}
  void Dispose() override { ++n_; }
  bool IsDisposed() const override { return n_ > 0; }
  const void* Identity() const override { return this; }

 private:
  int& n_;
};

TEST_F(GCBatchCallTest, ReplacingASlotReleasesItsScriptCallable) {
  int disposed = 0;
  auto handle = std::make_shared<DisposeCounter>(disposed);
  EmptyDelegate script = EmptyDelegate::Script(handle, [] {});
  bc.SetFunction(4, script);
  // The new delegate is built from the one in the slot, so the script callable is still in use
  // after the replacement and must not be disposed.
  bc.SetFunction(4, bc.function_list[4] + EmptyDelegate::Of(this, nullptr, [] {}));
  EXPECT_EQ(disposed, 0) << "still in the slot";
  bc.SetFunction(4, EmptyDelegate());
  // The locals handle and script still share ownership here, so the count can only come from an
  // explicit Dispose, not from a destructor.
  EXPECT_EQ(disposed, 1);
  EXPECT_THROW(bc.SetFunction(10, EmptyDelegate()), std::exception);
}

}  // namespace
