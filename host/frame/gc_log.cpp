/*
 * Passes both kinds of line to GCIO's writer; LogError first adds the prefix that makes
 * CheckWarnLocked open a block.
 */
#include "host/frame/gc_log.h"

#include <string>

#include "host/frame/gc_io.h"

namespace host {

GCLog& GCLog::Instance() {
  static GCLog* p = new GCLog;
  return *p;
}

void GCLog::Log(std::optional<std::string_view> info) {
  GCIO::Instance().WriteLine(info);
}

void GCLog::LogError(std::optional<std::string_view> info) {
  std::string line = "GE_EXC ";
  if (info) line += *info;
  GCIO::Instance().WriteLine(line);
}

}  // namespace host
