#include "host/frame/double_buff.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace gctest {
namespace {

// Writes one byte-tagged message of n bytes.
bool Put(host::DoubleBuff& q, uint8_t tag, int32_t n) {
  std::vector<uint8_t> bytes(static_cast<size_t>(n), tag);
  return q.Write(bytes.data(), n);
}

// Drains the queue, giving the first byte of every chunk handed out.
std::vector<int> DrainTags(host::DoubleBuff& q) {
  std::vector<int> tags;
  while (q.CanRead()) {
    const uint8_t* b;
    int32_t n;
    q.GetNextReadBuff(b, n);
    tags.push_back(n > 0 ? b[0] : -1);
  }
  return tags;
}

TEST(DoubleBuffTest, FullQueueDropsOldestChunkAndReportsIt) {
  host::DoubleBuff q(8, 3);
  // Each 8-byte message fills a chunk: chunks 1..3 queue, 4 is being filled.
  for (uint8_t tag = 1; tag <= 4; ++tag) EXPECT_TRUE(Put(q, tag, 8)) << int(tag);
  EXPECT_EQ(q.GetWriteChunkCount(), 4);
  EXPECT_FALSE(Put(q, 5, 8));  // chunk 4 queues, chunk 1 goes
  EXPECT_EQ(q.GetWriteChunkCount(), 4);
  EXPECT_EQ(DrainTags(q), (std::vector<int>{2, 3, 4, 5}));
}

TEST(DoubleBuffTest, MessagesNeverStraddleChunks) {
  host::DoubleBuff q(10, 10);
  EXPECT_TRUE(Put(q, 1, 6));
  EXPECT_TRUE(Put(q, 2, 6));  // does not fit behind the first: starts a new chunk
  EXPECT_TRUE(Put(q, 3, 4));
  const uint8_t* b;
  int32_t n;
  q.GetNextReadBuff(b, n);
  EXPECT_EQ(std::vector<uint8_t>(b, b + n), std::vector<uint8_t>(6, 1));
  q.GetNextReadBuff(b, n);
  std::vector<uint8_t> second(6, 2);
  second.insert(second.end(), 4, 3);
  EXPECT_EQ(std::vector<uint8_t>(b, b + n), second);
  EXPECT_FALSE(q.CanRead());
  // The emptied chunk is filled again.
  EXPECT_TRUE(Put(q, 4, 10));
  EXPECT_EQ(DrainTags(q), (std::vector<int>{4}));
}

TEST(DoubleBuffTest, WriteLargerThanChunkRaisesAndChangesNothing) {
  host::DoubleBuff q(8, 10);
  EXPECT_TRUE(Put(q, 1, 4));
  try {
    Put(q, 2, 9);
    FAIL() << "no error";
  } catch (const std::length_error& e) {
    EXPECT_EQ(std::string(e.what()), "write bytes too long.");
  }
  EXPECT_EQ(q.GetWriteChunkCount(), 1);
  EXPECT_EQ(DrainTags(q), (std::vector<int>{1}));
}

}  // namespace
}  // namespace gctest
