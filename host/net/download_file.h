// The download pipeline: strips the metadata trailer, checks the MD5 digest, gunzips with a
// size bound, and writes the result so that the target path only ever holds a whole file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/net/net_settings.h"

namespace host {

// Gunzips through an 8000-byte buffer; raises on corrupt data or beyond max_inflate_bytes.
std::vector<uint8_t> Gunzip(const uint8_t* data, size_t size);

struct DownloadWrite {
  const std::vector<uint8_t>* answer = nullptr;
  std::string url;
  std::string path;
  bool remove_metadata = false;
  bool check_md5 = false;
  bool gunzip = false;
};

struct DownloadWriteResult {
  bool ok = false;
  // The answer was malformed and should be uploaded for inspection (on the main thread).
  bool upload_answer = false;
};

// Writes to a temporary file in the target's folder, flushes it to disk and renames it over
// the target only once everything was verified and written; on failure the target keeps its
// previous content (or stays absent). Logs the failure lines itself; safe on any thread.
DownloadWriteResult WriteDownloadFile(const DownloadWrite& w);

// Removes the temporary files that earlier runs left in the target's folder (a crash or a
// power loss in the middle of a write); each folder is swept once a run, and files that a
// write of this run is working on are kept. Safe on any thread.
void SweepStaleDownloadParts(const std::string& target_path);

}  // namespace host
