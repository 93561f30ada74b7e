/*
 * Exercises a growable byte buffer with a single position that reads and writes share. Writes
 * store little-endian values at the position and enlarge the storage in steps of 1024 bytes, so
 * the storage is usually longer than the data written. Reads start at the same position, which is
 * why tests rewind between writing and reading. The storage is a shared vector that can be handed
 * in or out, and several tests compare its address to tell sharing from copying. Files hold a
 * four-byte length followed by that many bytes.
 */
#include "host/script/gc_byte_array.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "tests/script/formats_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using gctest::Hex;
using gctest::ToHex;
using host::GCByteArray;

// A new object has no storage at all, and this turns that null into an empty vector.
std::vector<uint8_t> Storage(const GCByteArray& a) {
  return a.GetBytes() ? *a.GetBytes() : std::vector<uint8_t>();
}
// Cuts the storage at the position, dropping the zero padding. It is right only straight after
// writing, before the position is moved.
std::vector<uint8_t> Written(const GCByteArray& a) {
  std::vector<uint8_t> s = Storage(a);
  s.resize(a.GetPosition());
  return s;
}

TEST(GCByteArrayTest, NewObjectIsEmptyAndReadsFail) {
  GCByteArray a;
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.GetPosition(), 0);
  EXPECT_EQ(a.GetBytes(), nullptr);
  // Without storage even reads of zero bytes raise, whereas with storage present a zero-length
  // string read returns an empty string.
  EXPECT_THROW(a.ReadUI8(), std::exception);
  EXPECT_THROW(a.ReadString(0), std::exception);
  EXPECT_THROW(a.ReadBytes(0), std::exception);
}

TEST(GCByteArrayTest, StorageGrowsInSteps) {
  // The size is the needed end rounded up to a multiple of 1024, and grows only when the end
  // passes it. 1024 bytes fit exactly and one more gives 2048. 1000 + 3000 needs 4000, so 4096. An
  // int32 at 1022 ends at 1026, so 2048. An empty string does not even create the storage.
  struct Case {
    const char* name;
    std::function<void(GCByteArray&)> writes;
    int32_t size, position;
  } cases[] = {
      {"one byte", [](GCByteArray& a) { a.WriteI8(-1); }, 1024, 1},
      {"1024 single bytes",
       [](GCByteArray& a) {
         for (int i = 0; i < 1024; ++i) a.WriteUI8(i);
       },
       1024, 1024},
      {"1025 single bytes",
       [](GCByteArray& a) {
         for (int i = 0; i < 1025; ++i) a.WriteUI8(i);
       },
       2048, 1025},
      {"run of 1500", [](GCByteArray& a) { a.WriteString(std::string(1500, 'x')); }, 2048, 1500},
      {"run of 1500 then a byte at 2048",
       [](GCByteArray& a) {
         a.WriteString(std::string(1500, 'x'));
         // The position may stand exactly at the end of the 2048-byte storage. The next byte then
         // ends at 2049 and forces a third step, to 3072.
         a.SetPosition(2048);
         a.WriteI8(1);
       },
       3072, 2049},
      {"run of 3000 after 1000",
       [](GCByteArray& a) {
         a.WriteString(std::string(1000, 'x'));
         a.WriteString(std::string(3000, 'y'));
       },
       4096, 4000},
      {"int32 across the end",
       [](GCByteArray& a) {
         a.WriteString(std::string(1022, 'x'));
         a.WriteI32(7);
       },
       2048, 1026},
      {"empty string writes nothing", [](GCByteArray& a) { a.WriteString(""); }, 0, 0},
  };
  for (const Case& c : cases) {
    GCByteArray a;
    c.writes(a);
    EXPECT_EQ(a.GetSize(), c.size) << c.name;
    EXPECT_EQ(a.GetPosition(), c.position) << c.name;
  }
}

TEST(GCByteArrayTest, TypedWritesAreLittleEndianAndReadBack) {
  // Each row gives the write, the exact bytes and one read from the start, which need not be of
  // the written type. Narrow writes keep the low bits: 0x1FF becomes FF. 40000 is 0x9C40, stored
  // as 40 9C, and reads as -25536 when signed. The size before a string counts UTF-8 bytes, not
  // characters, so one accented letter gives 2.
  struct Case {
    const char* name;
    std::function<void(GCByteArray&)> write;
    const char* bytes;
    std::function<int64_t(GCByteArray&)> read;
    int64_t value;
  } cases[] = {
      {"I8 -1", [](GCByteArray& a) { a.WriteI8(-1); }, "FF",
       [](GCByteArray& a) { return a.ReadI8(); }, -1},
      {"UI8 of -1", [](GCByteArray& a) { a.WriteI8(-1); }, "FF",
       [](GCByteArray& a) { return a.ReadUI8(); }, 255},
      {"UI8 low bits", [](GCByteArray& a) { a.WriteUI8(0x1FF); }, "FF",
       [](GCByteArray& a) { return a.ReadUI8(); }, 255},
      {"I32 first byte", [](GCByteArray& a) { a.WriteI32(16909060); }, "04 03 02 01",
       [](GCByteArray& a) { return a.ReadUI8(); }, 4},
      {"I16 40000 signed", [](GCByteArray& a) { a.WriteI16(40000); }, "40 9C",
       [](GCByteArray& a) { return a.ReadI16(); }, 40000 - 65536},
      {"I16 40000 unsigned", [](GCByteArray& a) { a.WriteUI16(40000); }, "40 9C",
       [](GCByteArray& a) { return a.ReadUI16(); }, 40000},
      {"I32 -2", [](GCByteArray& a) { a.WriteI32(-2); }, "FE FF FF FF",
       [](GCByteArray& a) { return a.ReadI32(); }, -2},
      {"I64", [](GCByteArray& a) { a.WriteI64(0x0102030405060708LL); }, "08 07 06 05 04 03 02 01",
       [](GCByteArray& a) { return a.ReadI64(); }, 0x0102030405060708LL},
      {"I64 min", [](GCByteArray& a) { a.WriteI64(INT64_MIN); }, "00 00 00 00 00 00 00 80",
       [](GCByteArray& a) { return a.ReadI64(); }, INT64_MIN},
      {"string and size16", [](GCByteArray& a) { a.WriteStringAndSize16("\xC3\xA9"); },
       "02 00 C3 A9", [](GCByteArray& a) { return a.ReadUI16(); }, 2},
  };
  for (const Case& c : cases) {
    GCByteArray a;
    c.write(a);
    EXPECT_EQ(ToHex(Written(a)), c.bytes) << c.name;
    // Reset goes back to the start and keeps the bytes, so the read sees what was just written.
    a.Reset();
    EXPECT_EQ(c.read(a), c.value) << c.name;
  }
}

TEST(GCByteArrayTest, WriteInsideStorageOverwritesInPlaceAndGrowthReplacesStorage) {
  GCByteArray a;
  a.WriteI32(1);
  // Holding the first storage keeps it alive, so a later storage cannot reuse its address and its
  // contents can still be checked after growth.
  host::ByteArray first = a.GetBytes();
  a.SetPosition(0);
  a.WriteI8(9);
  EXPECT_EQ(a.GetBytes(), first) << "no growth, same storage";
  EXPECT_EQ((*first)[0], 9);
  // 1024 is the end of the storage, so this byte has no room and a 2048-byte storage must replace
  // the old one, which keeps its own size.
  a.SetPosition(1024);
  a.WriteI8(5);
  EXPECT_NE(a.GetBytes(), first) << "growth allocates a new storage";
  EXPECT_EQ(first->size(), 1024u);
  EXPECT_EQ((*a.GetBytes())[0], 9) << "old bytes copied";
  EXPECT_EQ((*a.GetBytes())[1500], 0) << "new space is zero";
}

TEST(GCByteArrayTest, SetBytesSharesStorageAndPositionRules) {
  auto shared =
      std::make_shared<std::vector<uint8_t>>(Hex("01 02 03 04 05 06 07 08 09 0A 0B 0C 0D"));
  GCByteArray a;
  // A position other than zero beforehand shows that SetBytes rewinds.
  a.SetPosition(3);
  a.SetBytes(shared);
  EXPECT_EQ(a.GetBytes(), shared);
  EXPECT_EQ(a.GetPosition(), 0);
  a.WriteI8(0x7F);
  EXPECT_EQ((*shared)[0], 0x7F) << "writes go to the caller's array";

  // Bytes 10 to 12 of the 13 are 0B 0C 0D, so a read of three from here ends exactly at the end.
  a.SetPosition(10);
  GCByteArray part = a.ReadBytes(3);
  EXPECT_EQ(a.GetPosition(), 10) << "ReadBytes does not move";
  EXPECT_EQ(ToHex(Storage(part)), "0B 0C 0D");
  EXPECT_EQ(part.GetPosition(), 0);
  EXPECT_NE(part.GetBytes(), shared) << "a copy";

  // A position past the end is cut to the size, 13. A negative one is kept as given, and the error
  // comes only with the next read or write.
  a.SetPosition(5000);
  EXPECT_EQ(a.GetPosition(), 13);
  a.SetPosition(-3);
  EXPECT_EQ(a.GetPosition(), -3);
  EXPECT_THROW(a.ReadUI8(), std::exception);
  EXPECT_THROW(a.WriteI8(1), std::exception);
}

TEST(GCByteArrayTest, ReadsPastTheEndRaiseAndLeaveStorage) {
  GCByteArray a(std::make_shared<std::vector<uint8_t>>(Hex("01 02 03")));
  // Two of the three bytes remain, too few for four or three, and negative lengths are refused as
  // well. The failed reads must not move the position, or the UI16 that follows would not find 02
  // 03. It ends at the last byte, where a string of length zero is still allowed.
  a.SetPosition(1);
  EXPECT_THROW(a.ReadI32(), std::exception);
  EXPECT_THROW(a.ReadString(3), std::exception);
  EXPECT_THROW(a.ReadBytes(-1), std::exception);
  EXPECT_THROW(a.ReadString(-1), std::exception);
  EXPECT_EQ(a.ReadUI16(), 0x0302);
  EXPECT_EQ(a.ReadString(0), "");
}

TEST(GCByteArrayTest, ReadStringReplacesInvalidUtf8) {
  // FF can never occur in UTF-8, and the final C3 starts a sequence that is cut off. Each becomes
  // U+FFFD, written EF BF BD, while the three-byte character between them stays whole. The
  // position moves by the 7 bytes read, not the 11 returned.
  GCByteArray a(std::make_shared<std::vector<uint8_t>>(Hex("61 FF 62 E4 B8 AD C3")));
  EXPECT_EQ(a.ReadString(7),
            "a\xEF\xBF\xBD"
            "b\xE4\xB8\xAD\xEF\xBF\xBD");
  EXPECT_EQ(a.GetPosition(), 7);
}

TEST(GCByteArrayTest, WriteBytesAppendsTheWholeStorage) {
  GCByteArray src;
  // One byte written still makes a storage of 1024, and WriteBytes copies all of it, padding
  // included.
  src.WriteI8(1);
  GCByteArray dst;
  dst.WriteI8(2);
  dst.WriteBytes(src);
  EXPECT_EQ(dst.GetPosition(), 1 + 1024);
  // The storage has grown to 2048 to hold 1025 bytes, so the object appends 2048 bytes of itself
  // and ends at 3073.
  dst.WriteBytes(dst);  // into itself: the storage as it was before the write
  EXPECT_EQ(dst.GetPosition(), 1025 + 2048);
  GCByteArray empty;
  dst.WriteBytes(empty);
  EXPECT_EQ(dst.GetPosition(), 1025 + 2048);
}

class GCByteArrayFileTest : public ::testing::Test {
 protected:
  // Returns a marker for a missing file, so that tests can tell it from one that exists but is
  // empty.
  std::string Bytes(const std::string& name) {
    return dir.Exists(name) ? dir.Read(name) : "<none>";
  }
  gctest::TempDir dir;
};

TEST_F(GCByteArrayFileTest, SaveAndLoadFileForms) {
  GCByteArray a;
  a.WriteString("0123456789");
  // SaveToFileEx writes the given number of bytes, here the 10 written, while SaveToFile writes
  // the whole 1024. Both put the length in front, which accounts for the extra 4 bytes in the file
  // sizes.
  a.SaveToFileEx(dir.File("ex.bin"), a.GetPosition());
  a.SaveToFile(dir.File("full.bin"));
  EXPECT_EQ(Bytes("ex.bin").size(), 14u);
  // The literal is split because "\0" followed directly by "01" would be read as one octal escape.
  EXPECT_EQ(Bytes("ex.bin").substr(0, 6), std::string("\x0A\0\0\0"
                                                      "01",
                                                      6));
  EXPECT_EQ(Bytes("full.bin").size(), 4u + 1024);
  a.SaveToFileEx(dir.File("big.bin"), 5000);
  EXPECT_EQ(Bytes("big.bin").size(), 4u + 1024) << "at most the storage";

  struct Case {
    const char* file;
    size_t size;
  } cases[] = {{"ex.bin", 10}, {"full.bin", 1024}};
  for (const Case& c : cases) {
    GCByteArray b;
    // Earlier content and a moved position show that loading replaces the storage and rewinds.
    b.WriteI32(99);
    b.LoadFromFile(dir.File(c.file));
    EXPECT_EQ(b.GetSize(), static_cast<int32_t>(c.size)) << c.file;
    EXPECT_EQ(b.GetPosition(), 0) << c.file;
    EXPECT_EQ(b.ReadString(10), "0123456789") << c.file;
  }
}

TEST_F(GCByteArrayFileTest, ShortOrMissingFilesLeaveTheObjectUnchanged) {
  // The header is incomplete in the first two rows. In the third, 0x64 promises 100 bytes and only
  // 50 follow. None of these raises: the object keeps its storage and its position of 1.
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"empty", ""},
      {"three bytes", std::string("\x01\x00\x00", 3)},
      {"header says 100, holds 50", std::string("\x64\x00\x00\x00", 4) + std::string(50, 'x')},
  };
  for (const Case& c : cases) {
    dir.Write("f.bin", c.content);
    GCByteArray a;
    a.WriteI8(7);
    host::ByteArray before = a.GetBytes();
    a.LoadFromFile(dir.File("f.bin"));
    EXPECT_EQ(a.GetBytes(), before) << c.name;
    EXPECT_EQ(a.GetPosition(), 1) << c.name;
  }
  GCByteArray a;
  a.LoadFromFile(dir.File("missing.bin"));
  EXPECT_EQ(a.GetBytes(), nullptr);
  // Loading from a missing path leaves an empty file there, and the object still has no storage.
  EXPECT_EQ(Bytes("missing.bin"), "") << "created empty";
}

TEST_F(GCByteArrayFileTest, LoadFileLongerThanItsLengthTakesNBytes) {
  // The length says 2, so only "ab" is taken and the rest is ignored. The literal is split because
  // the letters a to f would otherwise continue the hex escape.
  dir.Write("f.bin", std::string("\x02\x00\x00\x00"
                                 "abcdef",
                                 10));
  GCByteArray a;
  a.LoadFromFile(dir.File("f.bin"));
  EXPECT_EQ(a.GetSize(), 2);
  EXPECT_EQ(a.ReadString(2), "ab");
  // A length of zero is a valid file: the object gets an empty storage in place of the old one,
  // not null.
  dir.Write("z.bin", std::string("\x00\x00\x00\x00", 4));
  a.LoadFromFile(dir.File("z.bin"));
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_NE(a.GetBytes(), nullptr);
}

TEST_F(GCByteArrayFileTest, NegativeLengthRaisesWithoutAllocating) {
  // Four FF bytes are -1 as a signed length, which raises, unlike a file that is merely too short.
  dir.Write("neg.bin", std::string("\xFF\xFF\xFF\xFF", 4));
  GCByteArray a;
  EXPECT_THROW(a.LoadFromFile(dir.File("neg.bin")), std::exception);
  EXPECT_EQ(a.GetBytes(), nullptr);
  // A huge length with nothing behind it is a short file, not a 2 GB allocation.
  std::istringstream huge(std::string("\xFF\xFF\xFF\x7F", 4));
  a.LoadFromStream(huge);
  EXPECT_EQ(a.GetBytes(), nullptr);
}

TEST_F(GCByteArrayFileTest, SaveWithoutStorageRaisesAndKeepsTheOldFile) {
  dir.Write("keep.bin", "old");
  GCByteArray a;
  // With no storage the save must fail before the file is opened, since opening it for writing
  // would empty the old file or create a new one.
  EXPECT_THROW(a.SaveToFile(dir.File("keep.bin")), std::exception);
  EXPECT_THROW(a.SaveToFileEx(dir.File("keep.bin"), 3), std::exception);
  EXPECT_EQ(Bytes("keep.bin"), "old");
  EXPECT_THROW(a.SaveToFileEx(dir.File("none.bin"), 3), std::exception);
  EXPECT_EQ(Bytes("none.bin"), "<none>");
  EXPECT_THROW(a.SaveToFile(dir.File("no/such/folder.bin")), std::exception);
  // With storage present the same path must still raise, this time because its folder does not
  // exist.
  a.WriteI8(1);
  EXPECT_THROW(a.SaveToFile(dir.File("no/such/folder.bin")), std::exception);
}

}  // namespace
