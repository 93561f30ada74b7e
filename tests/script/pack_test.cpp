/*
 * Pins the bytes that GCPack writes and the values and errors it gives when reading. A value is a
 * one-byte tag, then a little-endian count or number where the tag has one, then its content;
 * containers hold their values one after the other. Tests written in hex go through Packed or
 * Reader, while others write with one GCPack and hand its storage to a second. The writer uses one
 * tag for each kind but the reader also takes narrower and wider forms, so the encode and decode
 * tables differ.
 */
#include "host/script/gc_pack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/script/formats_fixture.h"

namespace {

using gctest::Hex;
using gctest::ToHex;
using host::GCPack;
using host::PackDict;
using host::PackList;
using host::PackValue;

std::string Packed(const PackValue& v) {
  return ToHex(GCPack().PackObj(v).PackedBytes());
}

GCPack Reader(const std::string& hex) {
  GCPack p;
  p.Unpack(std::make_shared<std::vector<uint8_t>>(Hex(hex)));
  return p;
}

// The error text of f, or "" when it does not raise.
template <class F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(GCPackTest, EncodesEachKind) {
  // Counts are two bytes, low byte first, and a string's count is of UTF-8 bytes, so the single
  // character C3 A9 gets 02 00. A small integer still takes four bytes, and 1.5 is written as the
  // string "1.5", 31 2E 35.
  struct Case {
    PackValue value;
    const char* bytes;
  } cases[] = {
      {PackValue(), "9C"},
      {true, "9B"},
      {false, "9A"},
      {1, "8B 01 00 00 00"},
      {-1, "8B FF FF FF FF"},
      {INT32_MIN, "8B 00 00 00 80"},
      {"abc", "90 03 00 61 62 63"},
      {"", "90 00 00"},
      {"\xC3\xA9", "90 02 00 C3 A9"},
      {PackList{1, "a"}, "96 02 00 8B 01 00 00 00 90 01 00 61"},
      {PackList{}, "96 00 00"},
      {PackDict{{"k", true}}, "92 01 00 90 01 00 6B 9B"},
      {PackDict{{2, PackList{PackValue()}}, {"b", PackDict{}}},
       "92 02 00 8B 02 00 00 00 96 01 00 9C 90 01 00 62 92 00 00"},
      {1.5, "90 03 00 31 2E 35"},
  };
  for (const Case& c : cases) EXPECT_EQ(Packed(c.value), c.bytes) << c.value.ToString();
}

TEST(GCPackTest, FloatsPackAsGeneralFormatText) {
  // A float keeps 7 significant digits and a double 15, so 1/3 gives fifteen 3s. 16777217 has no
  // exact float and becomes 16777216, which rounds to 1.677722E+07. 0.0001 is still written out,
  // while 0.00001 turns to an exponent with two digits, 1E-05.
  struct Case {
    double value;
    bool is_float;
    const char* text;
  } cases[] = {
      {1.5, true, "1.5"},
      {0.1f, true, "0.1"},
      {3.14159265f, true, "3.141593"},
      {16777217.0f, true, "1.677722E+07"},
      {1.5, false, "1.5"},
      {0.1, false, "0.1"},
      {100.0, false, "100"},
      {-2.25, false, "-2.25"},
      {1e20, false, "1E+20"},
      {0.0001, false, "0.0001"},
      {0.00001, false, "1E-05"},
      {123456789012345678.0, false, "1.23456789012346E+17"},
      {1.0 / 3, false, "0.333333333333333"},
      {std::numeric_limits<double>::quiet_NaN(), false, "NaN"},
      {std::numeric_limits<double>::infinity(), false, "Infinity"},
      {-std::numeric_limits<double>::infinity(), true, "-Infinity"},
  };
  for (const Case& c : cases) {
    GCPack p;
    if (c.is_float)
      p.PackFloat(static_cast<float>(c.value));
    else
      p.PackDouble(c.value);
    GCPack r;
    r.Unpack(p.GetByteArray()->GetBytes());
    PackValue back = r.UnpackObj();
    ASSERT_TRUE(back.Is<std::string>()) << c.text;
    EXPECT_EQ(*back.As<std::string>(), c.text);
  }
}

TEST(GCPackTest, EncodeErrorsCarryTheirTextsAndKeepEnclosingBytes) {
  // int64 is refused when packing although the reader accepts it under tag 8A. The length limit is
  // what two bytes can hold: 65535 passes and 65536 raises.
  EXPECT_EQ(ErrorOf([] { GCPack().PackObj(int64_t{5}); }), "pack unknown type(int64)");
  EXPECT_EQ(ErrorOf([] { GCPack().PackString(std::string(65536, 'x')); }), "pack str too long.");
  EXPECT_EQ(ErrorOf([] { GCPack().PackString(std::string(65535, 'x')); }), "");
  EXPECT_EQ(ErrorOf([] { GCPack().PackObj(PackList(65536)); }), "pack list too long.");
  EXPECT_EQ(ErrorOf([] { GCPack().PackDictHeader(65536); }), "pack dict too long.");
  EXPECT_EQ(ErrorOf([] { GCPack::ThrowUnknownType("builtins.tuple"); }),
            "pack unknown type(builtins.tuple)");

  GCPack p;
  EXPECT_THROW(p.PackObj(PackList{7, int64_t{1}, 8}), std::exception);
  // The list header with count 3 and the 7 are already written when the int64 raises; the failing
  // value adds no bytes and the 8 is not reached. Nothing is rolled back, so the buffer then holds
  // an unfinished list.
  EXPECT_EQ(ToHex(p.PackedBytes()), "96 03 00 8B 07 00 00 00");
}

TEST(GCPackTest, DecodesEveryTagKind) {
  // 8D, 8C and 8B all give an int32, sign-extended: 8C 00 80 is 0x8000, or -32768. 8A gives an
  // int64. Strings have tags with 1-, 2- and 4-byte counts, lists and dictionaries with 1 and 2.
  // In the last row FF is not valid UTF-8 and becomes U+FFFD, three bytes, so two content bytes
  // turn into four.
  struct Case {
    const char* bytes;
    PackValue value;
    // Bytes read, tag included. A tag that stands for no value yields None and takes one byte, so
    // the 01 after it stays unread.
    int32_t consumed;
  } cases[] = {
      {"8D FF", -1, 2},
      {"8D 80", -128, 2},
      {"8C 00 80", -32768, 3},
      {"8B 78 56 34 12", 0x12345678, 5},
      {"8A 01 00 00 00 00 00 00 80", static_cast<int64_t>(0x8000000000000001ull), 9},
      {"91 02 68 69", "hi", 4},
      {"90 02 00 68 69", "hi", 5},
      {"8F 02 00 00 00 68 69", "hi", 7},
      {"91 00", "", 2},
      {"97 00", PackList{}, 2},
      {"97 02 9B 9A", PackList{true, false}, 4},
      {"96 01 00 91 01 41", PackList{"A"}, 6},
      {"93 01 8D 01 9C", PackDict{{1, nullptr}}, 5},
      {"92 01 00 97 00 92 00 00", PackDict{{PackList{}, PackDict{}}}, 8},
      {"9C 01", PackValue(), 1},
      {"00 01", PackValue(), 1},
      {"99 01", PackValue(), 1},  // -103, unnamed
      {"98 01", PackValue(), 1},  // -104
      {"95 01", PackValue(), 1},  // -107
      {"94 01", PackValue(), 1},  // -108
      {"8E 01", PackValue(), 1},  // -114
      {"89 01", PackValue(), 1},  // -119, below the range
      {"7F", PackValue(), 1},
      {"91 02 FF 41",
       "\xEF\xBF\xBD"
       "A",
       4},
  };
  for (const Case& c : cases) {
    GCPack p = Reader(c.bytes);
    EXPECT_EQ(p.UnpackObj(), c.value) << c.bytes;
    EXPECT_EQ(p.GetByteArray()->GetPosition(), c.consumed) << c.bytes;
  }
}

TEST(GCPackTest, MalformedInputRaisesWithoutHugeAllocations) {
  std::string deep;
  // One list more than the limit of 100, each with a single element; deep_ok has exactly 100 and
  // ends in the same null.
  for (int i = 0; i < GCPack::kMaxDepth + 1; ++i) deep += "97 01 ";
  deep += "9C";
  std::string deep_ok;
  for (int i = 0; i < GCPack::kMaxDepth; ++i) deep_ok += "97 01 ";
  deep_ok += "9C";
  // A container's count is checked against the bytes left before its values are read, as a value
  // needs at least one byte. In 97 02 97 03 9C 9C 9C three bytes follow the inner header, but one
  // is owed to the outer list, so a count of 3 fails where 2 passes. Keys are compared after
  // decoding: 8D 01 and 8B 01 00 00 00 are both int32 1, and 9C and 00 are both None.
  struct Case {
    std::string bytes;
    const char* error;  // a part of the error text; "" = decodes
  } cases[] = {
      {"", "read past end"},
      {"8B 01 02", "read past end"},
      {"8A 01", "read past end"},
      {"90 05 00 61", "read past end"},
      {"91", "read past end"},
      {"8F FF FF FF FF", "negative count"},
      {"8F FF FF FF 7F 00", "read past end"},
      {"96 FF FF", "unpack count(65535) runs past the end(0 bytes left)"},
      {"92 FF FF 9C", "unpack count(65535)"},
      {"97 03 9C 9C", "unpack count(3)"},
      // The inner list claims 3 values though the outer one still owes one after it.
      {"97 02 97 03 9C 9C 9C", "unpack count(3) runs past the end(3 bytes left)"},
      {"97 02 97 02 9C 9C 9C", ""},
      {"93 02 8D 01 9C 8D 01 9B", "unpack dict duplicate key(1)"},
      {"93 02 8D 01 9C 8B 01 00 00 00 9B", "unpack dict duplicate key(1)"},
      {"93 02 8D 01 9C 8A 01 00 00 00 00 00 00 00 9B", ""},  // int32 1 and int64 1 differ
      {"93 02 9C 9B 00 9A", "unpack dict duplicate key(None)"},
      {deep, "unpack nesting deeper than 100"},
      {deep_ok, ""},
  };
  for (const Case& c : cases) {
    GCPack p = Reader(c.bytes);
    std::string error = ErrorOf([&] { p.UnpackObj(); });
    if (*c.error == 0)
      EXPECT_EQ(error, "") << c.bytes;
    else
      EXPECT_NE(error.find(c.error), std::string::npos) << c.bytes << " gave: " << error;
  }
  GCPack unset;
  unset.Unpack(nullptr);
  EXPECT_THROW(unset.UnpackObj(), std::exception);
}

TEST(GCPackTest, DuplicateKeysAreFoundInLargeDictionaries) {
  GCPack p;
  p.PackDictHeader(40);
  // i % 39 runs through 0 to 38 and returns to 0 at i = 39, so only the fortieth key repeats, and
  // the check must reach back to the first pair to find it.
  for (int i = 0; i < 40; ++i) p.PackString("key" + std::to_string(i % 39)).PackInt32(i);
  GCPack r;
  r.Unpack(p.GetByteArray()->GetBytes());
  EXPECT_EQ(ErrorOf([&] { r.UnpackObj(); }), "unpack dict duplicate key(\"key0\")");
}

TEST(GCPackTest, RoundTripAndConcatenatedValues) {
  PackValue tree = PackDict{
      {"cmd", 17},
      {"units", PackList{PackDict{{"id", 1}, {"name", "\xE5\x85\xB5"}, {"hp", -5}},
                         PackDict{{"id", 2}, {"tags", PackList{1, 2, PackValue()}}}}},
      {"ok", true},
      {"ratio", 0.25},
  };
  GCPack p;
  p.PackObj(tree).PackObj("second").PackObj(3);
  GCPack r;
  r.Unpack(p.GetByteArray()->GetBytes());
  PackValue back = r.UnpackObj();
  ASSERT_TRUE(back.Is<PackDict>());
  EXPECT_EQ(*back.Find("ratio"), PackValue("0.25")) << "floats come back as text";
  *std::get<PackDict>(tree.v)[3].second.As<double>() = 0;
  (*back.As<PackDict>())[3].second = 0.0;
  // The fourth pair is set to 0.0 in both trees first, since the number 0.25 and the text "0.25"
  // are not equal; the comparison then covers the rest.
  EXPECT_EQ(back, tree);
  EXPECT_EQ(r.UnpackObj(), PackValue("second"));
  EXPECT_EQ(r.UnpackObj(), PackValue(3));
  EXPECT_EQ(r.GetByteArray()->GetPosition(), p.GetByteArray()->GetPosition());
}

// Records events, to show the decoder drives a visitor without a tree.
class EventLog final : public host::PackVisitor {
 public:
  void OnNull() override { text += "null "; }
  void OnBool(bool b) override { text += b ? "true " : "false "; }
  void OnInt32(int32_t i) override { text += "i" + std::to_string(i) + " "; }
  void OnInt64(int64_t i) override { text += "l" + std::to_string(i) + " "; }
  void OnString(std::string_view s) override { text += "'" + std::string(s) + "' "; }
  void OnListBegin(uint32_t n) override { text += "[" + std::to_string(n) + " "; }
  void OnDictBegin(uint32_t n) override { text += "{" + std::to_string(n) + " "; }
  void OnEnd() override { text += "end "; }
  std::string text;
};

TEST(GCPackTest, VisitorReceivesEventsInOrder) {
  // A dictionary of two pairs: 'a' with the list [5, None], and int64 2 with an empty dictionary.
  // Keys come through the same calls as values, so a visitor has to keep count to tell the two
  // apart. The one-byte 5 arrives through OnInt32.
  GCPack p = Reader("93 02 91 01 61 97 02 8D 05 9C 8A 02 00 00 00 00 00 00 00 93 00");
  EventLog log;
  p.UnpackObj(log);
  EXPECT_EQ(log.text, "{2 'a' [2 i5 null end l2 {0 end end ");
}

}  // namespace

namespace {

// The storage grows in 1024-byte steps however a value is written: whole trees and pieces
// end on the same storage length and the same bytes.
TEST(GCPackTest, TreesGrowTheStorageByTheSameStepsAsPieces) {
  PackList tiles;
  for (int i = 0; i < 300; ++i)
    tiles.push_back(PackDict{{"x", i}, {"owner", std::string(i % 40, 'p')}});
  PackValue tree = PackDict{{"cmd", 1203}, {"tiles", tiles}};
  GCPack whole;
  // Leaves 603 bytes written in a storage of 1024, so packing the tree has to grow it while held
  // still shares it.
  whole.PackString(std::string(600, 'h'));
  host::ByteArray held = whole.GetByteArray()->GetBytes();  // shared: growing must copy
  whole.PackObj(tree);
  GCPack pieces;
  pieces.PackString(std::string(600, 'h'));
  pieces.PackDictHeader(2).PackString("cmd").PackInt32(1203).PackString("tiles");
  pieces.PackListHeader(tiles.size());
  for (int i = 0; i < 300; ++i)
    pieces.PackDictHeader(2).PackString("x").PackInt32(i).PackString("owner").PackString(
        std::string(i % 40, 'p'));
  int32_t end = whole.GetByteArray()->GetPosition();
  EXPECT_EQ(end, pieces.GetByteArray()->GetPosition());
  // Rounds up to a multiple of 1024: an end of 1024 gives 1024, and 1025 gives 2048.
  EXPECT_EQ(whole.GetByteArray()->GetSize(), (end + 1023) / 1024 * 1024);
  EXPECT_EQ(whole.GetByteArray()->GetSize(), pieces.GetByteArray()->GetSize());
  EXPECT_EQ(whole.PackedBytes(), pieces.PackedBytes());
  EXPECT_EQ(held->size(), 1024u) << "the storage held before the growth keeps its length";
  EXPECT_NE(held, whole.GetByteArray()->GetBytes());
}

// Values are built in place; a dictionary's keys are checked once its pair is complete, so
// an error inside a value comes before the duplicate it belongs to.
TEST(GCPackTest, NestedContainersAndWhereDuplicateKeysAreFound) {
  struct Case {
    const char* hex;
    const char* error;  // "" when it decodes
    const char* text;   // the value's text when it decodes
  };
  const Case cases[] = {
      // {"k": {"k": 1}, "j": [None, True]}: the same key in two dictionaries is fine.
      {"92 02 00 90 01 00 6B 92 01 00 90 01 00 6B 8B 01 00 00 00 90 01 00 6A 96 02 00 9C 9B", "",
       "{\"k\": {\"k\": 1}, \"j\": [None, True]}"},
      // {"a": [1], "a": [2]}
      {"92 02 00 90 01 00 61 96 01 00 8B 01 00 00 00 90 01 00 61 96 01 00 8B 02 00 00 00",
       "unpack dict duplicate key(\"a\")", ""},
      // [{"a": 1, "a": 2}]: found inside the list.
      {"96 01 00 92 02 00 90 01 00 61 8B 01 00 00 00 90 01 00 61 8B 02 00 00 00",
       "unpack dict duplicate key(\"a\")", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    GCPack r = Reader(c.hex);
    std::string text;
    // When UnpackObj raises, the assignment does not happen and text stays empty, which is why the
    // error rows expect "".
    EXPECT_EQ(ErrorOf([&] { text = r.UnpackObj().ToString(); }), c.error);
    EXPECT_EQ(text, c.text);
  }
  // {"a": 1, "a": [<truncated>]}: the value's error, not the duplicate.
  GCPack r = Reader("92 02 00 90 01 00 61 8B 01 00 00 00 90 01 00 61 96 01 00 8B 02 00");
  EXPECT_NE(ErrorOf([&] { r.UnpackObj(); }).find("read past end"), std::string::npos);
}

}  // namespace
