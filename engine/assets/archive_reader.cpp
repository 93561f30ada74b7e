/*
 * Opens a zip-based asset archive, checks it against its manifest and hands out the bytes of its
 * entries. OpenFile picks between a copy in memory and a file kept open; both routes end in Init,
 * which has to succeed before a caller receives the reader. Init fills the item lists and the
 * lowercase index that the Find methods use to turn names into positions. Read then fetches an
 * item's content through ReadEntry, bounded by the size the manifest declares.
 */
#include "engine/assets/archive_reader.h"

#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_set>

namespace engine {

// Changes only the bytes A to Z, whatever the locale, so the bytes of multi-byte UTF-8 characters
// stay as they are.
std::string ToLowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string SceneNameOfPath(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = file.find_last_of('.');
  // Only the last extension goes, so "a.b.scene" gives "a.b"; a name whose only dot comes first,
  // such as ".scene", is kept whole.
  return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

namespace {

// Without the zip layer's consistency check: it refuses what common tools write (forced
// zip64 with folder entries, data descriptors). Checksums are still checked on every read
// to the end of an entry, and Init refuses a name given twice.
constexpr int kOpenFlags = ZIP_RDONLY;
// Entries are read in pieces of this size, so memory follows the bytes that really arrive.
constexpr size_t kReadPiece = 64 << 10;

std::string ZipErrorText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  // The text belongs to the error object, so it is copied into a string before zip_error_fini
  // releases it.
  std::string s = zip_error_strerror(&e);
  zip_error_fini(&e);
  return s;
}

AssetKind KindOf(const std::string& kind) {
  if (kind == "prefab") return AssetKind::kPrefab;
  if (kind == "text") return AssetKind::kText;
  if (kind == "texture") return AssetKind::kTexture;
  if (kind == "data") return AssetKind::kData;
  if (kind == "audio") return AssetKind::kAudio;
  if (kind == "material") return AssetKind::kMaterial;
  // Raised while Init reads the manifest, so a single unknown kind makes the whole archive fail to
  // open.
  throw ArchiveError("unknown asset kind '" + kind + "'");
}

// Serves both manifest lists: assets pass "name" and need a kind, while scenes pass "path" and
// keep the default kind.
ArchiveItem ItemOf(const nlohmann::json& j, const char* name_key, bool with_kind) {
  if (!j.is_object()) throw ArchiveError("a manifest item is not an object");
  auto name = j.find(name_key);
  auto entry = j.find("entry");
  auto size = j.find("size");
  if (name == j.end() || !name->is_string() || name->get_ref<const std::string&>().empty())
    throw ArchiveError(std::string("a manifest item has no '") + name_key + "'");
  if (entry == j.end() || !entry->is_string())
    throw ArchiveError("manifest item '" + name->get<std::string>() + "' has no entry");
  // The range matters later: ReadEntry adds one to the size and converts it to size_t, and Init
  // sums the sizes.
  if (size == j.end() || !size->is_number_integer() || size->get<int64_t>() < 0 ||
      size->get<int64_t>() > ArchiveReader::kMaxEntryBytes)
    throw ArchiveError("manifest item '" + name->get<std::string>() + "' has a bad size");
  ArchiveItem item;
  item.name = name->get<std::string>();
  item.entry = entry->get<std::string>();
  item.size = size->get<int64_t>();
  if (with_kind) {
    auto kind = j.find("kind");
    if (kind == j.end() || !kind->is_string())
      throw ArchiveError("manifest item '" + item.name + "' has no kind");
    item.kind = KindOf(kind->get<std::string>());
  }
  return item;
}

// Archives holding their file open now, against ArchiveReader::kMaxOpenFiles.
std::atomic<int> g_open_files{0};

// A failed exchange reloads n with the current count, so the bound is tested again before the next
// try. A plain test followed by an increment would let two threads both take the last slot.
bool TakeFileSlot() {
  int n = g_open_files.load();
  while (n < ArchiveReader::kMaxOpenFiles)
    if (g_open_files.compare_exchange_weak(n, n + 1)) return true;
  return false;
}

// The whole file when it is at most max_bytes long; nothing when it is longer or cannot be
// read here (errno says why).
std::optional<std::vector<uint8_t>> WholeFile(const std::string& path, int64_t max_bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::optional<std::vector<uint8_t>> out;
  struct stat st {};
  // The size is tested before the buffer is allocated, and only regular files qualify, because the
  // size reported for a pipe or a folder does not tell how much can be read.
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= max_bytes) {
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    // A short read, for instance of a file that shrank after fstat, leaves the result empty.
    if (std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size()) out = std::move(bytes);
  }
  std::fclose(f);
  return out;
}

}  // namespace

std::unique_ptr<ArchiveReader> ArchiveReader::OpenFile(const std::string& path) {
  if (auto bytes = WholeFile(path, kMemoryOpenBytes)) return OpenMemory(std::move(*bytes));
  // A large archive, or one the zip layer will explain it cannot open.
  if (TakeFileSlot()) return OpenFileBacked(path);
  if (auto bytes = WholeFile(path, INT64_MAX)) return OpenMemory(std::move(*bytes));
  throw ArchiveError(std::string("cannot read the archive file: ") + std::strerror(errno));
}

// Takes over the open-file slot the caller took.
std::unique_ptr<ArchiveReader> ArchiveReader::OpenFileBacked(const std::string& path) {
  int err = 0;
  zip_t* z = zip_open(path.c_str(), kOpenFlags, &err);
  if (!z) {
    // No reader holds the slot yet, so it has to be given back by hand here.
    --g_open_files;
    throw ArchiveError(ZipErrorText(err));
  }
  std::unique_ptr<ArchiveReader> r(new ArchiveReader);
  // From here the destructor gives the slot back, also when Init throws.
  r->holds_file_ = true;
  r->Init(z);
  return r;
}

std::unique_ptr<ArchiveReader> ArchiveReader::OpenMemory(std::vector<uint8_t> bytes) {
  std::unique_ptr<ArchiveReader> r(new ArchiveReader);
  // The zip source refers to this buffer without copying it, so the bytes must sit in the reader
  // before the source is created and stay unchanged while the zip is open.
  r->memory_ = std::move(bytes);
  zip_error_t e;
  zip_error_init(&e);
  zip_source_t* src = zip_source_buffer_create(r->memory_.data(), r->memory_.size(), 0, &e);
  if (!src) {
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    throw ArchiveError(text);
  }
  zip_t* z = zip_open_from_source(src, kOpenFlags, &e);
  if (!z) {
    // zip_open_from_source takes over the source only on success; after a failure it still has to
    // be freed here.
    zip_source_free(src);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    throw ArchiveError(text);
  }
  zip_error_fini(&e);
  r->Init(z);
  return r;
}

ArchiveReader::~ArchiveReader() {
  // Closes the zip without writing anything. The destructor body runs before the members are
  // destroyed, so memory_ still exists while the zip lets go of it.
  if (zip_) zip_discard(zip_);
  if (holds_file_) --g_open_files;
}

void ArchiveReader::Init(zip_t* z) {
  zip_ = z;  // from here the destructor closes it, also when a check below fails
  zip_int64_t count = zip_get_num_entries(zip_, 0);
  std::unordered_set<std::string> names;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(zip_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!name) throw ArchiveError("entry " + std::to_string(i) + " has no readable name");
    // Names are compared byte for byte, so entries that differ only in case both pass. Lookups by
    // entry name would otherwise be ambiguous.
    if (!names.insert(name).second)
      throw ArchiveError(std::string("the zip holds '") + name + "' more than once");
  }
  zip_int64_t mi = zip_name_locate(zip_, kManifestName, 0);
  if (mi < 0) throw ArchiveError("manifest.json is missing");
  zip_stat_t st;
  // A field of the stat result means something only when its valid bit is set. Testing the size
  // first keeps an oversized manifest from being read at all.
  if (zip_stat_index(zip_, static_cast<zip_uint64_t>(mi), 0, &st) != 0 ||
      !(st.valid & ZIP_STAT_SIZE) || st.size > static_cast<zip_uint64_t>(kMaxManifestBytes))
    throw ArchiveError("manifest.json is unreadable or too large");
  std::vector<uint8_t> bytes = ReadEntry(kManifestName, static_cast<int64_t>(st.size));
  // With exceptions switched off, bad JSON comes back as a discarded value instead of being
  // thrown.
  nlohmann::json m = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (m.is_discarded()) throw ArchiveError("manifest.json is not valid JSON");
  if (!m.is_object()) throw ArchiveError("manifest.json is not an object");
  if (m.value("format", 0) != 1) throw ArchiveError("manifest.json has an unknown format");
  auto assets = m.find("assets");
  auto scenes = m.find("scenes");
  if (assets == m.end() || !assets->is_array()) throw ArchiveError("manifest.json lists no assets");
  if (scenes != m.end() && !scenes->is_array())
    throw ArchiveError("manifest.json has a bad scene list");
  size_t items = assets->size() + (scenes == m.end() ? 0 : scenes->size());
  if (items > kMaxItems) throw ArchiveError("manifest.json lists too many items");
  for (const auto& a : *assets) {
    ArchiveItem item = ItemOf(a, "name", true);
    std::string key = ToLowerAscii(item.name);
    // The key is lowercase, so "Hero" and "hero" clash. Without the check the second would replace
    // the first in the index and FindAsset could no longer reach the first.
    if (asset_index_.count(key)) throw ArchiveError("asset '" + item.name + "' is listed twice");
    asset_index_[key] = static_cast<int>(assets_.size());
    assets_.push_back(std::move(item));
  }
  if (scenes != m.end())
    for (const auto& s : *scenes) scenes_.push_back(ItemOf(s, "path", false));
  // The sum cannot overflow: 200000 items of at most 2^28 bytes are about 5.4e13. Items that share
  // an entry are counted separately.
  int64_t total = 0;
  for (const auto* list : {&assets_, &scenes_})
    for (const ArchiveItem& item : *list) total += item.size;
  if (total > kMaxTotalBytes) throw ArchiveError("manifest.json declares too many bytes");
  // Every entry must exist with exactly its declared size before anything is loaded.
  for (const auto* list : {&assets_, &scenes_})
    for (const ArchiveItem& item : *list) {
      zip_stat_t es;
      if (zip_stat(zip_, item.entry.c_str(), 0, &es) != 0)
        throw ArchiveError("entry '" + item.entry + "' of '" + item.name + "' is missing");
      // When the zip layer reports no size, the mismatch is left for ReadEntry to find.
      if ((es.valid & ZIP_STAT_SIZE) && es.size != static_cast<zip_uint64_t>(item.size))
        throw ArchiveError("entry '" + item.entry + "' of '" + item.name +
                           "' does not have its declared size");
    }
}

int ArchiveReader::FindAsset(const std::string& name) const {
  auto it = asset_index_.find(ToLowerAscii(name));
  return it == asset_index_.end() ? -1 : it->second;
}

int ArchiveReader::FindScene(const std::string& path_or_name) const {
  std::string key = ToLowerAscii(path_or_name);
  // The full path is tried on all scenes first, so an exact path wins over a bare name that
  // matches earlier in the list.
  for (size_t i = 0; i < scenes_.size(); ++i)
    if (ToLowerAscii(scenes_[i].name) == key) return static_cast<int>(i);
  for (size_t i = 0; i < scenes_.size(); ++i)
    if (ToLowerAscii(SceneNameOfPath(scenes_[i].name)) == key) return static_cast<int>(i);
  return -1;
}

std::vector<uint8_t> ArchiveReader::Read(const ArchiveItem& item) const {
  return ReadEntry(item.entry, item.size);
}

std::vector<uint8_t> ArchiveReader::ReadEntry(const std::string& entry, int64_t declared) const {
  zip_file_t* f = zip_fopen(zip_, entry.c_str(), 0);
  if (!f) throw ArchiveError("entry '" + entry + "' cannot be read: " + zip_strerror(zip_));
  // Up to one byte more than declared: a longer entry is caught without reading all of it,
  // and reading to the end makes the zip layer check the checksum. The buffer grows with
  // what arrives, never to a size the entry only claims.
  const size_t limit = static_cast<size_t>(declared) + 1;
  std::vector<uint8_t> out;
  size_t got = 0;
  while (got < limit) {
    // A declared size of 100000 gives a limit of 100001: the buffer is 65536 bytes at first and
    // reaches at most 100001. An empty entry still gets one read, which returns 0.
    out.resize(got + std::min(kReadPiece, limit - got));
    zip_int64_t n = zip_fread(f, out.data() + got, out.size() - got);
    if (n < 0) {
      std::string why = zip_file_strerror(f);
      zip_fclose(f);
      throw ArchiveError("entry '" + entry + "' is corrupt: " + why);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  zip_fclose(f);
  if (got != static_cast<size_t>(declared))
    throw ArchiveError("entry '" + entry + "' does not have its declared size");
  // Cuts off the spare room of the last piece, which the zip layer never filled.
  out.resize(static_cast<size_t>(declared));
  return out;
}

}  // namespace engine
