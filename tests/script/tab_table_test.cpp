/*
 * Builds tables as bytes, parses them with GCTabTable and checks the lookups, the tail and the
 * log. A table is three blocks in fixed order, head, body and tail, each a 32-bit little-endian
 * length followed by that many bytes. Head and body hold rows split at line feeds into
 * tab-separated cells, and the first cell is the row's key. Int32 and Block put such input
 * together by hand, so the parser is tested apart from TabTableWriter; the last two tests then
 * hold the writer and the Python tool to the same format.
 */
#include "host/script/gc_tab_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/script/formats_fixture.h"

namespace {

using host::GCTabTable;
using host::TabTableWriter;
using Row = GCTabTable::Row;

// Shifts put the lowest byte first on any machine: Int32(100) is 64 00 00 00. The parameter is
// unsigned so that a case can spell a negative length by its bits, 0xFFFFFFFF for -1.
std::string Int32(uint32_t n) {
  char b[4] = {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
               static_cast<char>(n >> 24)};
  return std::string(b, 4);
}
// The length leaves out its own four bytes: Block("K\tV\n") is 04 00 00 00 and then four bytes,
// and Block("") is four zero bytes.
std::string Block(const std::string& s) {
  return Int32(static_cast<uint32_t>(s.size())) + s;
}
host::ByteArray Bytes(const std::string& s) {
  return std::make_shared<std::vector<uint8_t>>(s.begin(), s.end());
}
// A null tail turns into {99}, which no test expects, so it can't pass for the empty tail {} or
// the placeholder {0}.
std::vector<uint8_t> Tail(const GCTabTable& t) {
  return t.GetTail() ? *t.GetTail() : std::vector<uint8_t>{99};
}

class GCTabTableTest : public gctest::FormatLogFixture {};

// Index 0 gives the key itself, so a row's values start at 1. An unknown key and an index past the
// row's end both read as "" and log nothing. The blank line between K1 and K2 makes no row, hence
// two head entries.
TEST_F(GCTabTableTest, HeadCellsByKeyAndIndex) {
  GCTabTable t(Bytes(Block("K1\tX\tY\n\nK2\n") + Block("") + Block("")));
  struct Case {
    const char* key;
    int32_t index;
    const char* cell;
  } cases[] = {
      {"K1", 0, "K1"}, {"K1", 2, "Y"}, {"K1", 3, ""}, {"K3", 0, ""}, {"K2", 0, "K2"}, {"K2", 1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(t.GetHeadString(c.key, c.index), c.cell) << c.key << c.index;
  EXPECT_EQ(t.head.size(), 2u);
  EXPECT_TRUE(NewLines().empty());
}

TEST_F(GCTabTableTest, BodyRowsCellsAndTail) {
  std::string body = "A\t\tB\nD\tfirst\nD\tsecond\t\nCR\tx\r\n\xE4\xB8\xAD\t\xE6\x96\x87";
  // The explicit count 3 is needed because the literal starts with a zero byte and would otherwise
  // end there.
  GCTabTable t(Bytes(Block("") + Block(body) + Block(std::string("\0\x01\xFF", 3))));
  struct Case {
    const char* key;
    Row row;
  } cases[] = {
      {"A", {"A", "", "B"}},
      {"D", {"D", "second", ""}},  // the later row wins; a trailing tab gives an empty cell
      {"CR", {"CR", "x\r"}},       // a carriage return stays in the last cell
      {"\xE4\xB8\xAD", {"\xE4\xB8\xAD", "\xE6\x96\x87"}},  // last row without a line feed
  };
  for (const Case& c : cases) {
    ASSERT_NE(t.GetBodyList(c.key), nullptr) << c.key;
    EXPECT_EQ(*t.GetBodyList(c.key), c.row) << c.key;
  }
  // "B" occurs only as a later cell of row A, and rows are found by their first cell alone. A
  // missing body key gives null, where a missing head key gives "".
  EXPECT_EQ(t.GetBodyList("B"), nullptr);
  EXPECT_EQ(Tail(t), (std::vector<uint8_t>{0, 1, 0xFF}));
}

// Null, empty and one-byte input count as having no table: the tail is the single byte 0 and
// nothing is logged. A full table whose tail length is 0 differs from these by its truly empty
// tail.
TEST_F(GCTabTableTest, ShortAndEmptyInputs) {
  struct Case {
    const char* name;
    host::ByteArray bytes;
    std::vector<uint8_t> tail;
  } cases[] = {
      {"null", nullptr, {0}},
      {"empty", Bytes(""), {0}},
      {"one byte", Bytes("\x05"), {0}},
      {"tail length 0", Bytes(Block("") + Block("") + Block("")), {}},
  };
  for (const Case& c : cases) {
    GCTabTable t(c.bytes);
    EXPECT_EQ(Tail(t), c.tail) << c.name;
    EXPECT_TRUE(t.head.empty() && t.body.empty()) << c.name;
    // ByteArray is a shared pointer, so this compares identity: the table must hand back the same
    // array, not an equal copy.
    EXPECT_EQ(t.GetBytes(), c.bytes) << c.name << ": kept as given";
  }
  EXPECT_TRUE(NewLines().empty()) << "nothing logged";
}

// The damage moves from the head length through to the tail, and each case must give the same
// result. One bad block discards the whole table, even the blocks before it that parsed well.
TEST_F(GCTabTableTest, CorruptTablesLogOneLineAndReadEmpty) {
  std::string good_head = Block("K\tV\n");
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"head length past the end", Int32(100) + "K\tV\n"},
      {"two bytes", std::string("\x01\x00", 2)},
      {"negative head length", Int32(0xFFFFFFFF) + "abc"},
      {"body length missing", good_head + "\x01"},
      {"body length past the end", good_head + Int32(0x7FFFFFFF) + "x"},
      {"tail length missing", good_head + Block("B\t1\n")},
      {"tail past the end", good_head + Block("B\t1\n") + Int32(5) + "abc"},
      {"negative tail", good_head + Block("") + Int32(0x80000000)},
  };
  for (const Case& c : cases) {
    // The log grows across the loop, so each case is measured against the count just before its
    // own parse.
    size_t before = NewLines().size();
    GCTabTable t(Bytes(c.bytes));
    EXPECT_EQ(NewLines().size(), before + 1) << c.name;
    EXPECT_TRUE(t.head.empty() && t.body.empty()) << c.name;
    // Most cases carry a good head in which K has the value V, so "" here shows that the head was
    // dropped as well.
    EXPECT_EQ(t.GetHeadString("K", 1), "") << c.name;
    EXPECT_EQ(Tail(t), std::vector<uint8_t>{0}) << c.name;
    ASSERT_NE(t.GetBytes(), nullptr);
    // Unlike the short inputs, which are kept as given, a corrupt array is replaced by the single
    // byte 0.
    EXPECT_EQ(*t.GetBytes(), std::vector<uint8_t>{0}) << c.name << ": bytes replaced";
  }
}

// Only an index past the end is forgiven with ""; a negative one throws.
TEST_F(GCTabTableTest, NegativeHeadIndexRaises) {
  GCTabTable t(Bytes(Block("K\tV\n") + Block("") + Block("")));
  EXPECT_THROW(t.GetHeadString("K", -1), std::exception);
}

TEST_F(GCTabTableTest, WriterOutputReadsBack) {
  std::vector<uint8_t> tail = {'p', 'y', 0, 1};
  std::vector<uint8_t> bytes = TabTableWriter()
                                   .AddHeadRow({"release", "2020062309"})
                                   .AddHeadRow({"host", "127.0.0.1", ""})
                                   .AddBodyRow({"a.ab", "", "1234"})
                                   .AddBodyRow({"", "empty key"})
                                   .SetTail(tail)
                                   .Build();
  GCTabTable t(std::make_shared<std::vector<uint8_t>>(bytes));
  EXPECT_EQ(t.GetHeadString("release", 1), "2020062309");
  EXPECT_EQ(t.GetHeadString("host", 2), "");
  // Three cells, because the trailing "" is written as a final tab and must survive the round
  // trip.
  EXPECT_EQ(t.head.at("host").size(), 3u);
  EXPECT_EQ(*t.GetBodyList("a.ab"), (Row{"a.ab", "", "1234"}));
  EXPECT_EQ(*t.GetBodyList(""), (Row{"", "empty key"}));
  EXPECT_EQ(Tail(t), tail);

  // A tab or line feed inside a cell would read back as an extra cell or row, so the writer
  // refuses both. A head row also needs a non-empty key, while the body accepted an empty one
  // above.
  EXPECT_THROW(TabTableWriter().AddBodyRow({"a\tb"}), std::exception);
  EXPECT_THROW(TabTableWriter().AddBodyRow({"a", "b\n"}), std::exception);
  EXPECT_THROW(TabTableWriter().AddHeadRow({""}), std::exception);
  EXPECT_THROW(TabTableWriter().AddHeadRow({}), std::exception);
}

// The update tools write tables with tools/tabtable.py: both sides must agree on the bytes.
TEST_F(GCTabTableTest, PythonToolAndHostAgree) {
  std::string tool = gctest::SourceDir() + "/tools";
  std::string from_py = data.File("from_py.bin"), from_cpp = data.File("from_cpp.bin");
  // The rows include a repeated key, a non-ASCII cell and a carriage return. The doubled
  // backslashes leave the escapes for Python to decode, so the command line itself stays ASCII.
  std::string write_py =
      "/usr/bin/python3 -c \"import sys; sys.path.insert(0, '" + tool +
      "'); import tabtable; open('" + from_py +
      "', 'wb').write(tabtable.write([['v', '1', '']], [['a.ab', '\\u4e2d', 'x\\r'], "
      "['a.ab', 'later']], b'tail'))\"";
  ASSERT_EQ(std::system(write_py.c_str()), 0);
  GCTabTable t(host::ByteArray(new std::vector<uint8_t>([&] {
    std::string s = data.Read("from_py.bin");
    return std::vector<uint8_t>(s.begin(), s.end());
  }())));
  EXPECT_EQ(t.head.at("v"), (Row{"v", "1", ""}));
  // Both a.ab rows are in the file, and the later one wins as it does for hand-made bytes.
  EXPECT_EQ(*t.GetBodyList("a.ab"), (Row{"a.ab", "later"}));
  EXPECT_EQ(Tail(t), (std::vector<uint8_t>{'t', 'a', 'i', 'l'}));

  std::vector<uint8_t> bytes = TabTableWriter()
                                   .AddHeadRow({"k", "\xE4\xB8\xAD"})
                                   .AddBodyRow({"b", "", "2"})
                                   .SetTail({0, 1})
                                   .Build();
  data.Write("from_cpp.bin", std::string(bytes.begin(), bytes.end()));
  std::string read_py = "/usr/bin/python3 -c \"import sys; sys.path.insert(0, '" + tool +
                        "'); import tabtable; h, b, t = tabtable.read(open('" + from_cpp +
                        "', 'rb').read()); sys.exit(0 if (h, b, t) == ({'k': ['k', '\\u4e2d']}, "
                        "{'b': ['b', '', '2']}, b'\\x00\\x01') else 1)\"";
  // Python does the comparison and reports it through its exit status, so 0 means that head, body
  // and tail all matched.
  EXPECT_EQ(std::system(read_py.c_str()), 0);
}

}  // namespace
