// Whole-file reads: every byte of a binary file, an empty file, a pipe (no size to read
// up front), and a missing file.
#include "engine/core/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "tests/support/temp_dir.h"

namespace {

TEST(FileRead, ReadsEveryByteOfFilesAndPipesAndRefusesAMissingFile) {
  gctest::TempDir dir;
  std::string bytes;
  for (int i = 0; i < 3 * 1024 * 1024 + 7; ++i) bytes.push_back(static_cast<char>(i * 31 % 256));
  dir.Write("big.bin", bytes);
  dir.Write("empty.bin", "");

  auto big = engine::ReadFileBytes(dir.File("big.bin"));
  ASSERT_TRUE(big);
  EXPECT_EQ(std::string(big->begin(), big->end()), bytes);
  auto text = engine::ReadFileText(dir.File("big.bin"));
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, bytes);
  auto empty = engine::ReadFileText(dir.File("empty.bin"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_FALSE(engine::ReadFileBytes(dir.File("missing.bin")));

  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    std::ofstream out(fifo, std::ios::binary);
    out << "through a pipe";
  });
  auto piped = engine::ReadFileText(fifo);
  writer.join();
  ASSERT_TRUE(piped);
  EXPECT_EQ(*piped, "through a pipe");
}

}  // namespace
