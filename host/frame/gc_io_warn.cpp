// The warning watcher: collects "GE_EXC" lines and Python tracebacks into blocks and reports
// each distinct block once per run.
#include <ctime>

#include "host/frame/gc_auto.h"
#include "host/frame/gc_io.h"
#include "host/frame/host_modules.h"
#include "host/frame/host_services.h"
#include "host/frame/utf16.h"

namespace host {

namespace {

std::string LocalTimeText() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

// Spelled-out ranges keep the result independent of the locale. '&' and '=' stay as they are
// because SendReport escapes the joined query in one go. '%' is not kept, so text that is already
// escaped gets escaped again.
bool KeptInUri(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    // unreserved marks
    case '-':
    case '_':
    case '.':
    case '!':
    case '~':
    case '*':
    case '\'':
    case '(':
    case ')':
    // reserved
    case ';':
    case '/':
    case '?':
    case ':':
    case '@':
    case '&':
    case '=':
    case '+':
    case '$':
    case ',':
      return true;
    default:
      return false;
  }
}

}  // namespace

// Abandons a block that is still being collected, but keeps warn_md_set: a block already reported
// is not sent again after the host changes.
void GCIO::SetWarnReport(int32_t role_id, int32_t season_id, std::optional<std::string> report_host,
                         std::optional<std::string> report_url) {
  std::lock_guard lk(mu_);
  warn_role_id = role_id;
  warn_season_id = season_id;
  warn_report_host = std::move(report_host);
  warn_report_url = std::move(report_url);
  warn_surplus_line_cnt = 0;
  warn_string_list.clear();
  SayWarnDroppedLocked("when the warning text was cleared");
}

void GCIO::KeepWarnPieceLocked(std::string_view text) {
  if (warn_string_list.size() < warn_string_list_max) {
    warn_string_list.emplace_back(text);
    return;
  }
  // Only the first drop since the last reset is logged; the total comes out later, in
  // SayWarnDroppedLocked or at the end of the report text.
  if (warn_dropped_cnt++ == 0)
    WriteFileLineLocked("warning text full at " + std::to_string(warn_string_list_max) +
                        " pieces: later pieces are dropped and counted");
}

void GCIO::SayWarnDroppedLocked(const char* when) {
  if (warn_dropped_cnt == 0) return;
  WriteFileLineLocked("warning text pieces dropped " + std::string(when) + ": " +
                      std::to_string(warn_dropped_cnt));
  warn_dropped_cnt = 0;
}

// Returns a report when this text completes a block. warn_surplus_line_cnt is the number of
// newlines still to come before the block ends. "GE_EXC a\n" opens and completes one in a single
// call, while "GE_EXC a" leaves it open, and the next text joins it whatever it starts with.
std::optional<GCIO::PendingReport> GCIO::CheckWarnLocked(std::string_view text) {
  if (warn_surplus_line_cnt <= 0) {
    if (text.starts_with("GE_EXC")) {
      warn_surplus_line_cnt = 1;
    } else if (text.starts_with("Traceback")) {
      warn_surplus_line_cnt = 50;
    } else {
      return std::nullopt;
    }
  }
  // The text is kept whole before the scan, so anything after the point that ends the block still
  // goes into the report.
  KeepWarnPieceLocked(text);
  // The newline and the end flag are ASCII, which never occurs inside a multi-byte UTF-8
  // sequence, so scanning bytes sees the same characters as scanning UTF-16 units.
  size_t match = 0;
  for (char c : text) {
    if (c == '\n') {
      if (--warn_surplus_line_cnt <= 0) return SendWarnLocked();
    } else if (match < warn_end_flag.size() && c == warn_end_flag[match]) {
      if (++match == warn_end_flag.size()) return SendWarnLocked();
    }
  }
  return std::nullopt;
}

// Ends the block and builds its report, but sends nothing: the request is left to SendReport,
// which runs outside the log's lock.
std::optional<GCIO::PendingReport> GCIO::SendWarnLocked() {
  WriteFileLineLocked(LocalTimeText());
  // With reporting off the block's text stays collected until the next SetWarnReport.
  if (!warn_report_host || warn_report_host->empty()) return std::nullopt;
  warn_surplus_line_cnt = 0;
  std::string text;
  for (const std::string& piece : warn_string_list) text += piece;
  warn_string_list.clear();
  // In parentheses, so that the count leaves the digest alone.
  if (warn_dropped_cnt > 0) {
    text += '(';
    text += std::to_string(warn_dropped_cnt);
    text += " pieces dropped)";
  }
  warn_dropped_cnt = 0;
  // insert gives false for a digest already seen, so a repeated block is dropped here, after its
  // pieces were cleared.
  if (!warn_md_set.insert(WarnDigest(text)).second) return std::nullopt;
  PendingReport report;
  // The settings are copied now, so a SetWarnReport between this point and the sending does not
  // redirect the report.
  report.host = *warn_report_host;
  report.url = warn_report_url.value_or("");
  report.role_id = warn_role_id;
  report.season_id = warn_season_id;
  report.text = std::move(text);
  return report;
}

void GCIO::SendReport(const PendingReport& report) {
  const HostModules& modules = HostModules::Instance();
  // The release number belongs to the update flow; it is read here, outside the log's lock.
  ClientRelease* release = modules.Find<ClientRelease>();
  const int32_t release_number = release ? release->ReleaseNumber() : 0;
  const std::string query = "compile_time=" + std::to_string(GCAuto::CodeCompileTime) +
                            "&release_number=" + std::to_string(release_number) +
                            "&role_id=" + std::to_string(report.role_id) +
                            "&season_id=" + std::to_string(report.season_id) +
                            "&warn=" + report.text;
  NetServices* net = modules.Find<NetServices>();
  // Without network services the report is lost for this run, since its digest is already in
  // warn_md_set.
  if (!net) return;
  try {
    WarnReportRequest* request = net->HttpAccess(report.host, report.url, EscapeUriString(query));
    if (request) request->SetWarnOnWWWFail(false);
  } catch (const std::exception& e) {
    // File only: a failing report must not feed the watcher another warning about itself.
    Instance().WriteFileLine(e.what());
  }
}

// Combines the count, XOR and sum of the UTF-16 units outside parentheses, so blocks that differ
// only inside them count as the same. "ab(1)" and "ab(22)" both give count 2, XOR 3 and sum 195.
// Parentheses do not nest: the first ')' ends the skipped part.
int64_t GCIO::WarnDigest(std::string_view text) {
  bool inside = false;
  uint64_t count = 0, x = 0, sum = 0;
  for (char16_t c : ToUtf16(text)) {
    if (inside) {
      if (c == u')') inside = false;
      continue;
    }
    if (c == u'(') {
      inside = true;
      continue;
    }
    count += 1;
    x ^= c;
    sum += c;
  }
  return static_cast<int64_t>(count | (x << 24) | (sum << 32));
}

std::string PercentEncode(std::string_view s, bool (*keep)(unsigned char)) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    // Without this cast a byte of 0x80 or more could be negative, and c >> 4 would index before
    // kHex. The two UTF-8 bytes C3 A9 come out as "%C3%A9".
    const auto c = static_cast<unsigned char>(ch);
    if (keep(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

std::string GCIO::EscapeUriString(std::string_view s) {
  return PercentEncode(s, &KeptInUri);
}

}  // namespace host
