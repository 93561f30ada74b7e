// The archive reader on zips made by other tools (forced zip64, data descriptors), on
// damaged zips (bad checksum, a name twice) and on entries that claim more than they hold.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets/archive_reader.h"
#include "tests/engine/archive_builder.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::ArchiveError;
using engine::ArchiveReader;

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void SetLe32(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The zip's local (then central) headers: on(header offset, name, name offset, offset of
// the uncompressed size).
template <class On>
void ForEachHeader(const std::string& zip, On on) {
  struct Kind {
    const char* signature;
    size_t size_at, name_length_at, name_at;
  } const kinds[] = {{"PK\x03\x04", 22, 26, 30}, {"PK\x01\x02", 24, 28, 46}};
  for (const Kind& k : kinds)
    for (size_t at = zip.find(k.signature); at != std::string::npos && at + k.name_at <= zip.size();
         at = zip.find(k.signature, at + 4)) {
      size_t len = static_cast<uint8_t>(zip[at + k.name_length_at]) |
                   static_cast<size_t>(static_cast<uint8_t>(zip[at + k.name_length_at + 1])) << 8;
      on(at, zip.substr(at + k.name_at, len), at + k.name_at, at + k.size_at);
    }
}

// Calls edit(name offset, uncompressed size offset) for both headers of the entry name.
template <class Edit>
void EditHeaders(const std::string& zip, const std::string& name, Edit edit) {
  ForEachHeader(zip, [&](size_t, const std::string& n, size_t name_at, size_t size_at) {
    if (n == name) edit(name_at, size_at);
  });
}

std::string Manifest(const std::string& entry, int64_t size) {
  return R"({"format": 1, "assets": [{"name": "a.txt", "kind": "text", "entry": ")" + entry +
         R"(", "size": )" + std::to_string(size) + "}]}";
}

class ArchiveReaderTest : public ::testing::Test {
 protected:
  // Opens path from its file and from its bytes; both readers or the first error.
  std::vector<std::unique_ptr<ArchiveReader>> OpenBoth(const std::string& path) {
    std::vector<std::unique_ptr<ArchiveReader>> out;
    out.push_back(ArchiveReader::OpenFile(path));
    out.push_back(ArchiveReader::OpenMemory(FileBytes(path)));
    return out;
  }
  gctest::TempDir dir;
};

// What the common zip tool writes opens: a forced zip64 archive with folder entries, and
// one written into a pipe, whose entries carry their sizes in data descriptors.
TEST_F(ArchiveReaderTest, ArchivesOfTheZipToolOpen) {
  dir.Write("src/manifest.json",
            R"({"format": 1, "assets": [
                 {"name": "ui/Panel.txt", "kind": "text", "entry": "ui/panel", "size": 5},
                 {"name": "ui/deep/big.txt", "kind": "text", "entry": "ui/deep/big",
                  "size": 100000}]})");
  dir.Write("src/ui/panel", "hello");
  std::string big;
  for (int i = 0; i < 100000; ++i) big += static_cast<char>('a' + (i * 7919) % 26);
  dir.Write("src/ui/deep/big", big);
  struct Case {
    const char* label;
    const char* command;  // run in the source folder; OUT is the archive
    size_t header_at;     // a byte of the first local header that shows the form
    uint8_t mask, want;
  } const cases[] = {
      {"forced zip64", "zip -q -r -fz OUT .", 4, 0xFF, 45},         // needs version 4.5
      {"into a pipe", "zip -q -r - . | cat > OUT", 6, 0x08, 0x08},  // data descriptor flag
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string out = dir.File(std::string(c.label) + ".zip");
    std::string command = c.command;
    command.replace(command.find("OUT"), 3, "'" + out + "'");
    auto r = gctest::RunProcess({"/bin/sh", "-c", "cd '" + dir.File("src") + "' && " + command});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    std::string zip = dir.Read(std::string(c.label) + ".zip");
    int entries = 0, in_form = 0;
    ForEachHeader(zip, [&](size_t at, const std::string& name, size_t, size_t) {
      if (zip.compare(at, 4, "PK\x03\x04") != 0 || name == "ui/" || name == "ui/deep/") return;
      ++entries;
      in_form += (static_cast<uint8_t>(zip[at + c.header_at]) & c.mask) == c.want;
    });
    ASSERT_EQ(entries, 3);
    ASSERT_EQ(in_form, 3) << "the tool wrote another form";
    for (auto& reader : OpenBoth(out)) {
      ASSERT_EQ(reader->assets().size(), 2u);
      auto panel = reader->Read(reader->assets()[0]);
      EXPECT_EQ(std::string(panel.begin(), panel.end()), "hello");
      auto b = reader->Read(reader->assets()[1]);
      EXPECT_TRUE(std::string(b.begin(), b.end()) == big);
    }
  }
}

// Taking what other tools write does not mean taking damage: an entry whose content fails
// its checksum is refused when read, and a zip naming one entry twice does not open.
TEST_F(ArchiveReaderTest, DamagedArchivesAreStillRefused) {
  std::string path = dir.File("a.zip");
  auto r = gctest::RunProcess(
      {"/bin/sh", "-c",
       "cd '" + dir.path() + "' && printf '%s' '" + Manifest("entry1", 11) +
           "' > manifest.json && printf 'first entry' > entry1 && printf 'other entry' > "
           "entry2 && zip -q -0 a.zip manifest.json entry1 entry2"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  std::string good = dir.Read("a.zip");
  ASSERT_EQ(OpenBoth(path).size(), 2u);

  std::string bad_crc = good;
  size_t content = bad_crc.find("first entry");
  ASSERT_NE(content, std::string::npos);
  bad_crc[content] = 'F';
  dir.Write("crc.zip", bad_crc);
  for (auto& reader : OpenBoth(dir.File("crc.zip"))) {
    try {
      reader->Read(reader->assets()[0]);
      ADD_FAILURE() << "an entry with a bad checksum was read";
    } catch (const ArchiveError& e) {
      EXPECT_NE(std::string(e.what()).find("CRC"), std::string::npos) << e.what();
    }
  }

  std::string twice = good;
  EditHeaders(twice, "entry2", [&](size_t name_at, size_t) { twice[name_at + 5] = '1'; });
  ASSERT_EQ(twice.find("entry2"), std::string::npos);
  dir.Write("twice.zip", twice);
  for (bool memory : {false, true}) {
    try {
      if (memory)
        ArchiveReader::OpenMemory(FileBytes(dir.File("twice.zip")));
      else
        ArchiveReader::OpenFile(dir.File("twice.zip"));
      ADD_FAILURE() << "a zip naming an entry twice opened";
    } catch (const ArchiveError& e) {
      EXPECT_NE(std::string(e.what()).find("'entry1' more than once"), std::string::npos)
          << e.what();
    }
  }
}

// A few hundred bytes that claim an entry of the largest allowed size: reading it fails
// without the reader ever holding memory for what the entry only claims.
TEST_F(ArchiveReaderTest, AnEntryIsReadByWhatItHoldsNotByWhatItClaims) {
  constexpr int64_t kClaim = ArchiveReader::kMaxEntryBytes;
  std::string path = dir.File("claim.zip");
  gctest::WriteZip(path, {{"manifest.json", Manifest("e", kClaim)}, {"e", "tiny"}});
  std::string zip = dir.Read("claim.zip");
  int edits = 0;
  EditHeaders(zip, "e", [&](size_t, size_t size_at) {
    SetLe32(zip, size_at, static_cast<uint32_t>(kClaim));
    ++edits;
  });
  ASSERT_EQ(edits, 2);
  ASSERT_LT(zip.size(), 400u);
  dir.Write("claim.zip", zip);

  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  for (auto& reader : OpenBoth(path)) {
    ASSERT_EQ(reader->assets()[0].size, kClaim);
    EXPECT_THROW(reader->Read(reader->assets()[0]), ArchiveError);
  }
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  // ru_maxrss is in KiB: the peak grew by far less than the claimed size.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, kClaim / 1024 / 8);
}

}  // namespace
