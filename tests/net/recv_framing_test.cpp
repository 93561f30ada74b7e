// The receive framing over a scripted byte source: how many reads a run of messages costs,
// messages split across reads, and the heads that cannot be framed.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "host/net/recv_framing.h"

namespace {

using host::RecvFraming;
using Bytes = std::vector<uint8_t>;

Bytes Message(int size, uint8_t fill) {
  Bytes m(static_cast<size_t>(size), fill);
  m[0] = static_cast<uint8_t>(size & 0xFF);
  m[1] = static_cast<uint8_t>(size >> 8);
  if (size > 2) m[2] = 7;
  if (size > 3) m[3] = 0;
  return m;
}

// Hands out its chunks one per read (each cut to what the read asks for); counts the reads.
struct ScriptedSource {
  std::deque<Bytes> chunks;
  int reads = 0;
  int64_t operator()(uint8_t* into, size_t max) {
    ++reads;
    if (chunks.empty()) return 0;
    Bytes& c = chunks.front();
    const size_t n = std::min(max, c.size());
    std::memcpy(into, c.data(), n);
    c.erase(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(n));
    if (c.empty()) chunks.pop_front();
    return static_cast<int64_t>(n);
  }
};

Bytes Join(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Calls Next until it stops giving messages; the messages given.
std::vector<Bytes> Drain(RecvFraming& f, ScriptedSource& src, RecvFraming::Step& last) {
  std::vector<Bytes> got;
  const RecvFraming::Source source = [&](uint8_t* into, size_t max) { return src(into, max); };
  for (;;) {
    const uint8_t* b = nullptr;
    int32_t n = 0;
    last = f.Next(source, b, n);
    if (last != RecvFraming::Step::kMessage) return got;
    got.emplace_back(b, b + n);
  }
}

TEST(RecvFramingTest, MessagesAreSplitFromWhatOneReadBrought) {
  const Bytes a = Message(4, 1), b = Message(64, 2), c = Message(300, 3);
  const auto cut = [&](int from, int to) {
    return Bytes(b.begin() + from, to < 0 ? b.end() : b.begin() + to);
  };
  const struct {
    const char* what;
    std::vector<Bytes> chunks;
    std::vector<Bytes> want;
    int reads;  // every read until the source has nothing more, the empty one included
  } cases[] = {
      {"burst in one read", {Join({a, b, c})}, {a, b, c}, 2},
      {"one message per read", {a, b, c}, {a, b, c}, 4},
      // A head cut after one byte, a body cut in the middle: the rest comes by later reads.
      {"split head and body", {cut(0, 1), cut(1, 30), Join({cut(30, -1), a, c})}, {b, a, c}, 4},
  };
  for (const auto& tc : cases) {
    RecvFraming f(1024, 4);
    ScriptedSource src{std::deque<Bytes>(tc.chunks.begin(), tc.chunks.end())};
    std::vector<Bytes> got;
    RecvFraming::Step last{};
    for (int frame = 0; frame < 10 && !src.chunks.empty(); ++frame) {
      auto more = Drain(f, src, last);
      got.insert(got.end(), more.begin(), more.end());
    }
    EXPECT_EQ(last, RecvFraming::Step::kWaiting) << tc.what;
    EXPECT_EQ(got, tc.want) << tc.what;
    EXPECT_EQ(src.reads, tc.reads) << tc.what;
  }
}

TEST(RecvFramingTest, PartOfAMessageIsHeldBetweenCalls) {
  const Bytes m = Message(100, 9);
  RecvFraming f(1024, 4);
  ScriptedSource src{{Bytes(m.begin(), m.begin() + 40)}};
  RecvFraming::Step last{};
  EXPECT_TRUE(Drain(f, src, last).empty());
  EXPECT_EQ(last, RecvFraming::Step::kWaiting);
  EXPECT_EQ(f.RecvMsgSize(), 40);
  EXPECT_EQ(f.WaitMsgSize(), 100);
  src.chunks.emplace_back(m.begin() + 40, m.end());
  EXPECT_EQ(Drain(f, src, last), std::vector<Bytes>{m});
  EXPECT_EQ(f.LastMsgSize(), 100);
  EXPECT_EQ(f.LastMsgType(), 7);
}

TEST(RecvFramingTest, UnframeableInputBreaksTheLink) {
  Bytes short_len = Message(8, 1);
  short_len[0] = 3;  // below the head size
  const struct {
    const char* what;
    int buff_size;
    int head_size;
    Bytes input;
    size_t good_before;  // messages delivered before the break
  } cases[] = {
      {"length below the head", 1024, 4, Join({Message(6, 1), short_len}), 1},
      {"length beyond the buffer", 64, 4, Join({Message(6, 1), Message(65, 2)}), 1},
      {"head larger than the buffer", 2, 4, Message(6, 1), 0},
  };
  for (const auto& tc : cases) {
    RecvFraming f(tc.buff_size, tc.head_size);
    ScriptedSource src{{tc.input}};
    RecvFraming::Step last{};
    EXPECT_EQ(Drain(f, src, last).size(), tc.good_before) << tc.what;
    EXPECT_EQ(last, RecvFraming::Step::kBroken) << tc.what;
  }
  // A failing source breaks the link too.
  RecvFraming f(64, 4);
  const uint8_t* b = nullptr;
  int32_t n = 0;
  EXPECT_EQ(f.Next([](uint8_t*, size_t) -> int64_t { return -1; }, b, n),
            RecvFraming::Step::kBroken);
}

TEST(RecvFramingTest, ResetDropsBytesReadAheadForTheOldConnection) {
  const Bytes a = Message(10, 1), b = Message(12, 2);
  RecvFraming f(1024, 4);
  ScriptedSource src{{Join({a, b})}};
  const RecvFraming::Source source = [&](uint8_t* into, size_t max) { return src(into, max); };
  const uint8_t* p = nullptr;
  int32_t n = 0;
  ASSERT_EQ(f.Next(source, p, n), RecvFraming::Step::kMessage);
  f.Reset();
  const Bytes c = Message(5, 3);
  src.chunks.push_back(c);
  RecvFraming::Step last{};
  EXPECT_EQ(Drain(f, src, last), std::vector<Bytes>{c});
}

}  // namespace
