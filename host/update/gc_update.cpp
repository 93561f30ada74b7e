/*
 * Runs the client update as a chain of HTTP requests in which a response handler stores its result
 * in the GCUpdate singleton and starts the next step. The chain settles the server settings, the
 * examine state and the release number, then fetches the update table only if the build differs
 * from the local one. Step 5 hands over to the Download script, which Update drives from then on.
 * The steps must run in order, because game_logic, client_update_host_port and release_number make
 * up the later URLs. A handler that returns without starting the next step ends the chain until
 * something starts it again.
 */
#include "host/update/gc_update.h"

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/application.h"
#include "engine/core/file_read.h"
#include "host/frame/error.h"
#include "host/frame/gc_auto.h"
#include "host/frame/gc_io.h"
#include "host/frame/gc_time.h"
#include "host/net/gc_http_group.h"
#include "host/net/gc_http_request.h"
#include "host/script/gc_python.h"
#include "host/update/gc_hidden_rule.h"
#include "host/update/update_signature.h"
#include "host/update/update_texts.h"

namespace host {

namespace fs = std::filesystem;

namespace {
constexpr const char* kLocalTable = "client_update_info_table.bin";
constexpr const char* kDownloadPyc = "Download.pyc";

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  // The last position is an index, so adding 1 and subtracting b gives a length: for " ab " b is
  // 1, the last is 2 and the length is 2.
  return s.substr(b, s.find_last_not_of(" \t\r\n") + 1 - b);
}

// A null body reads as empty text, so callers that must notice a failed request test for null
// first.
std::string Text(const ByteArray& b) {
  return b ? std::string(b->begin(), b->end()) : std::string();
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::optional<std::vector<uint8_t>> bytes = engine::ReadFileBytes(path);
  if (!bytes) throw Error("Failed to open '" + path + "' for reading.");
  return std::move(*bytes);
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw Error("Failed to open '" + path + "' for writing.");
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Makes a failed write throw before the caller goes on; InstallTable relies on this for the
  // order of its two files.
  out.flush();
  if (!out) throw Error("Failed to write '" + path + "'.");
}

// A value inserted into a query: everything but the unreserved characters is escaped, so a
// device name or message holding "&", "#" or spaces cannot change the request.
std::string EscapeQueryValue(const std::string& s) {
  // The predicate names the bytes that pass unchanged: "a b&c" becomes "a%20b%26c".
  return PercentEncode(s, [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
  });
}

// Sends a request whose response goes to Handler on self. The release number, head and table
// requests pass forever, as the chain has no other source for them; the others pass false and
// their handlers deal with a null body.
template <auto Handler>
void Get(GCUpdate* self, const std::string& host_port, const std::string& uri, bool forever,
         bool gunzip) {
  std::shared_ptr<GCHttpRequest> r =
      GCHttpGroup::Instance().HttpAccess(host_port, uri, std::nullopt);
  if (forever) r->TryForever();
  r->need_gzip_decompress = gunzip;
  r->after_response = ByteArrayParamDelegate::Member<Handler>(self);
}

ByteArray Share(std::vector<uint8_t> v) {
  return std::make_shared<std::vector<uint8_t>>(std::move(v));
}
}  // namespace

// Response handlers and the update callback hold a plain pointer to this object, which stays valid
// because the instance is not deleted here.
GCUpdate& GCUpdate::Instance() {
  static GCUpdate* p = new GCUpdate;
  return *p;
}

// The script hooks go to GCPython by default. The index that hold returns is what call_held takes
// back.
GCUpdate::GCUpdate() {
  scripts.call = [](const std::string& module, const std::string& function) {
    GCPython::Instance().CallPythonModuleFunction(module, function, std::nullopt, INT32_MIN);
  };
  scripts.hold = [](const std::string& module, const std::string& function) {
    return GCPython::Instance().HoldPythonModuleFunction(module, function);
  };
  scripts.call_held = [](int32_t index) { GCPython::Instance().CallHoldPythonFunction(index); };
}

std::string GCUpdate::OperatingSystem() const {
  return GCHiddenRule::Instance().GetOperatingSystem();
}

std::string GCUpdate::UUID() const {
  return engine::Application::Instance().device().unique_identifier;
}

void GCUpdate::Start() {
  SendJoinStep(20);
  // When the developer panel opens, the chain is not begun here and waits for a later call of Step
  // 1.
  if (!GCHiddenRule::Instance().InitDeveloper()) Step1_DetermineClientUpdateInfo();
}

// Values given here take precedence: Step 1 goes straight on when operator, logic and host port
// are all filled. The world may stay empty.
void GCUpdate::SetClientUpdateInfo(const std::string& op, const std::string& logic,
                                   const std::string& world, const std::string& host_port) {
  game_operator = op;
  game_logic = logic;
  game_world = world;
  client_update_host_port = host_port;
}

// The world is left as it is, since the resource defines carry none.
void GCUpdate::TakeResourceDefines() {
  GCHiddenRule& rule = GCHiddenRule::Instance();
  game_operator = rule.GetGameOperatorDefineInResource();
  game_logic = rule.GetGameLogicDefineInResource();
  client_update_host_port = rule.GetClientUpdateHostPortDefineInResource();
}

void GCUpdate::Step1_DetermineClientUpdateInfo() {
  if (!game_operator.empty() && !game_logic.empty() && !client_update_host_port.empty()) {
    Step2_DetermineExamineInfo();
    return;
  }
  // A developer machine gets its settings from the machine table, looked up by developer name;
  // other devices use the packed defines.
  if (GCHiddenRule::Instance().IsDeveloper()) {
    std::string os = OperatingSystem();
    GetMachineInfo(os == "Android" || os == "iOS");
    return;
  }
  TakeResourceDefines();
  Step2_DetermineExamineInfo();
}

// machine_name doubles as the state of the lookup: "unvisit" while the first server is asked and
// "unknown" for the second. The response handler reads it to decide whether a server is left to
// try.
void GCUpdate::GetMachineInfo(bool from_phone_server) {
  GCHiddenRule& rule = GCHiddenRule::Instance();
  machine_name = from_phone_server ? "unvisit" : "unknown";
  if (from_phone_server)
    Get<&GCUpdate::OnDownloadMachineInfo>(this, rule.GetLinuxMachineInfoHostPort(),
                                          rule.GetLinuxMachineInfoURL(), false, false);
  else
    Get<&GCUpdate::OnDownloadMachineInfo>(this, rule.GetWindowsMachineInfoHostPort(),
                                          rule.GetWindowsMachineInfoURL(), false, false);
}

void GCUpdate::OnDownloadMachineInfo(const ByteArray& www_bytes) {
  GCHiddenRule& rule = GCHiddenRule::Instance();
  if (!www_bytes) {
    // Only the first server's failure leads to another request. The retry sets the name to
    // "unknown", so a second failure ends with the message below instead of looping.
    if (machine_name == "unvisit") {
      GetMachineInfo(false);
      return;
    }
    rule.SetDebugText("不能获取客户端设备列表");
    return;
  }
  GCTabTable table(www_bytes);
  const std::string developer = rule.GetDeveloper();
  if (std::optional<MachineInfo> m = FindMachineInfo(table, developer)) {
    machine_id = m->id;
    machine_name = m->name;
    game_operator = m->game_operator;
    game_logic = m->game_logic;
    game_world = m->game_world;
    language = m->language;
    client_update_host_port = m->client_update_host_port;
    GCIO::Instance().WriteFileLine("machine info: <" + machine_name + "|" + game_operator + "|" +
                                   game_logic + "|" + game_world + "|" + language + "|" +
                                   client_update_host_port + ">");
    if (!m->io_tool_host.empty()) GCIO::Instance().SetHost(m->io_tool_host);
    Step2_DetermineExamineInfo();
    return;
  }
  // The table arrived but has no row for this developer. The chain stops with a message on the
  // panel, as there are no settings to go on with.
  if (rule.IsDeveloper()) {
    rule.SetDebugText("请在本地后台添加客户端机器信息： " + developer);
    return;
  }
  // Reached when the developer name is empty by the time the table arrives; the device then goes
  // on like an ordinary one.
  TakeResourceDefines();
  Step2_DetermineExamineInfo();
}

void GCUpdate::Step2_DetermineExamineInfo() {
  GCIO& io = GCIO::Instance();
  io.WriteLine("game operator: " + game_operator);
  io.WriteLine("game logic: " + game_logic);
  io.WriteLine("game world: " + game_world);
  io.WriteLine("client update host: " + client_update_host_port);
  // The chain ends here when one of the three is empty, and the lines logged above show which.
  if (game_operator.empty() || game_logic.empty() || client_update_host_port.empty()) return;
  // A LAN server keeps the examine table as plain text.
  std::string uri =
      std::string(kBuildFolder) +
      (client_update_host_port.starts_with("192.168.") ? "examine.txt" : "examine.bin");
  Get<&GCUpdate::OnDownloadExamineInfo>(this, client_update_host_port, uri, false, false);
}

void GCUpdate::OnDownloadExamineInfo(const ByteArray& www_bytes) {
  // The examine table is optional: a failed request, an empty body or a package without a row
  // leaves is_examine and the world alone, and the chain goes on.
  if (www_bytes && !www_bytes->empty()) {
    GCTabTable table(www_bytes);
    const std::string package = GCHiddenRule::Instance().GetGamePackageDefnieInResource();
    if (std::optional<ExamineInfo> e = FindExamineInfo(table, package)) {
      GCIO::Instance().WriteLine("examine info: <" + package + "|" + e->release + "|" + e->world +
                                 ">");
      // The row applies only to a client whose compiled-in release equals it, so other releases of
      // the same package keep their own world.
      if (e->release == std::to_string(GCAuto::CodeReleaseNumber)) {
        is_examine = true;
        game_world = e->world;
      }
    }
  }
  Step3_DetermineDefaultReleaseNumber();
}

void GCUpdate::Step3_DetermineDefaultReleaseNumber() {
  GCHttpGroup::Instance().SetPingURL(client_update_host_port + kBuildFolder + "ping.txt");
  GCHttpRequest::RestDownloadFromHttpSize();
  Get<&GCUpdate::OnDownloadDefaultReleaseNumber>(
      this, client_update_host_port,
      std::string(kBuildFolder) + game_logic + "/default_release_number.bin", true, false);
}

// Picks the release to install from the server's default, the locally recorded number and the
// number compiled into the client.
void GCUpdate::OnDownloadDefaultReleaseNumber(const ByteArray& www_bytes) {
  GCIO& io = GCIO::Instance();
  if (!www_bytes) {
    io.WriteLine("GE_EXC, 未能获取默认的发布号");
    return;
  }
  // Parsed outside the try below: a bad local record is logged and replaced by a fallback, but a
  // bad server value has none.
  const int32_t default_release = ParseReleaseNumber(Text(www_bytes), "default release number");
  int32_t last = 0;
  try {
    std::string path = io.GetExistFolderFilePath("last_release_number");
    if (fs::exists(path)) {
      std::vector<uint8_t> bytes = ReadFileBytes(path);
      last = ParseReleaseNumber(std::string(bytes.begin(), bytes.end()), "last_release_number");
    }
  } catch (const std::exception& e) {
    io.WriteLine(e.what());
    last = 0;
  }
  // Without a usable record the compiled-in release is the floor. With a default of 100 and a
  // compiled-in 120, an ordinary device takes 120 and a developer machine takes 100.
  if (last == 0) last = GCAuto::CodeReleaseNumber;
  // A device never goes back to an older release than it has installed; a developer
  // machine always follows the server's default.
  release_number =
      GCHiddenRule::Instance().IsDeveloper() ? default_release : std::max(default_release, last);
  io.WriteLine("release number：<" + std::to_string(default_release) + "|" + std::to_string(last) +
               "|" + std::to_string(release_number) + ">");
  Step4_ClientUpdate();
}

// For game_logic "abc" and release 120 this is kBuildFolder followed by "abc/120/". It is
// meaningful only after the release number has been chosen.
std::string GCUpdate::ReleaseFolder() const {
  return std::string(kBuildFolder) + game_logic + "/" + std::to_string(release_number) + "/";
}

void GCUpdate::Step4_ClientUpdate() {
  SendJoinStep(30);
  Get<&GCUpdate::OnDownloadClientUpdateInfoHead>(
      this, client_update_host_port, ReleaseFolder() + "client_update_info_head.bin", true, true);
}

// Fetches only the head first and compares build IDs, so an unchanged build goes to Step 5 with
// the local table and skips the full download.
void GCUpdate::OnDownloadClientUpdateInfoHead(const ByteArray& www_bytes) {
  GCTabTable head(www_bytes ? www_bytes : Share({}));
  std::string local_path = GCIO::Instance().GetExistFolderFilePath(kLocalTable);
  std::vector<uint8_t> local_bytes;
  if (fs::exists(local_path))
    local_bytes = ReadFileBytes(local_path);
  else
    WriteFileBytes(local_path, {});
  auto local = std::make_unique<GCTabTable>(Share(std::move(local_bytes)));
  bool same_build = head.GetHeadString("build_id", 1) == local->GetHeadString("build_id", 1);
  // The local table tells which build was installed, but the script file could be gone. Both must
  // be present, because Step 5 calls into that script.
  if (same_build && fs::exists(GCPython::Instance().GetExistPythonPackageFilePath(kDownloadPyc))) {
    Step5_ClientDownload(std::move(local));
    return;
  }
  Get<&GCUpdate::OnDownloadClientUpdateInfoTable>(
      this, client_update_host_port, ReleaseFolder() + "client_update_info_table.bin", true, true);
}

void GCUpdate::OnDownloadClientUpdateInfoTable(const ByteArray& www_bytes) {
  auto table = std::make_unique<GCTabTable>(www_bytes ? www_bytes : Share({}));
  std::optional<std::string> key =
      GCHiddenRule::Instance().FindStringDefineInResource(kSignKeyDefine);
  // The signature step applies to builds whose defines carry a key that is not blank; otherwise
  // the table is installed directly.
  if (!key || Trim(*key).empty()) {
    InstallTable(std::move(table));
    return;
  }
  // The table's tail is code that runs next: nothing is written before its signature is
  // checked.
  unsigned_table_ = std::move(table);
  Get<&GCUpdate::OnDownloadClientUpdateInfoSignature>(
      this, client_update_host_port, ReleaseFolder() + "client_update_info_table.bin.sig", false,
      false);
}

void GCUpdate::OnDownloadClientUpdateInfoSignature(const ByteArray& www_bytes) {
  // Moving the table out empties the member, so a repeated response finds nothing and returns.
  std::unique_ptr<GCTabTable> table = std::move(unsigned_table_);
  if (!table) return;
  std::string why;
  if (!www_bytes) {
    why = "missing";
  } else {
    std::string key = GCHiddenRule::Instance().GetStringDefineInResource(kSignKeyDefine);
    // The signature is checked over the table's whole byte buffer, the same bytes that
    // InstallTable writes to the local table file.
    std::vector<uint8_t> signed_bytes =
        table->GetBytes() ? *table->GetBytes() : std::vector<uint8_t>{};
    if (!VerifyUpdateSignature(key, signed_bytes, *www_bytes)) why = "bad";
  }
  // Nothing has been written yet, so files from an earlier install stay as they were, and the
  // chain ends before Step 5.
  if (!why.empty()) {
    GCIO::Instance().WriteLine("GE_EXC, update table signature " + why + ": " +
                               client_update_host_port + ReleaseFolder() +
                               "client_update_info_table.bin; nothing installed");
    return;
  }
  InstallTable(std::move(table));
}

// The script is written before the table, because the build ID in the local table marks a build as
// installed. If the first write throws, the old ID remains, and the next run sees a difference and
// downloads again. Swapping the two could leave a new ID beside an old script.
void GCUpdate::InstallTable(std::unique_ptr<GCTabTable> table) {
  const ByteArray& tail = table->GetTail();
  WriteFileBytes(GCPython::Instance().GetExistPythonPackageFilePath(kDownloadPyc),
                 tail ? *tail : std::vector<uint8_t>{});
  const ByteArray& bytes = table->GetBytes();
  WriteFileBytes(GCIO::Instance().GetExistFolderFilePath(kLocalTable),
                 bytes ? *bytes : std::vector<uint8_t>{});
  Step5_ClientDownload(std::move(table));
}

void GCUpdate::Step5_ClientDownload(std::unique_ptr<GCTabTable> table) {
  SendJoinStep(40);
  // Stored before any script runs, so GetClientUpdateHeadString already answers from this table
  // during the calls below.
  client_update_table = std::move(table);
  std::string op = client_update_table->GetHeadString("game_operator", 1);
  // A value in the table's head replaces the one chosen earlier; an empty one keeps the current
  // value.
  if (!op.empty()) game_operator = op;
  std::string logic = client_update_table->GetHeadString("game_logic", 1);
  if (!logic.empty()) game_logic = logic;
  scripts.call("Download", "download_call_by_c");
  // Must be set before Update is chained, since Update passes this index back to the script host.
  drive_python_function_index = scripts.hold("Download", "call_per_100ms_by_c");
  GCTime& time = GCTime::Instance();
  EmptyDelegate drive = EmptyDelegate::Member<&GCUpdate::Update>(this);
  // Chained once even when scripts run the chain again.
  time.SetUpdateCallback(time.UpdateCallback() - drive + drive);
}

// Limits the script to one call per 100 ms, however often the update callback runs. With the last
// call at 1000, 1099 returns and 1100 calls. The time kept is the actual one, so a call at 1130
// moves the next to 1230 or later, and missed calls are not made up.
void GCUpdate::Update() {
  int32_t now = GCTime::Instance().ClientUpMillisecond();
  if (now - last_call_python_client_time < 100) return;
  last_call_python_client_time = now;
  scripts.call_held(drive_python_function_index);
}

void GCUpdate::SendJoinStepWithMessage(int32_t join_step, const std::string& join_message) {
  GCHiddenRule& rule = GCHiddenRule::Instance();
  // The step is stored before anything is sent, so it is not reported again even if the request
  // fails. After a restart with 30 stored, steps 20 and 30 return here.
  if (!rule.SetJoinStep(join_step)) return;
  std::optional<std::string> host_port = rule.FindStringDefineInResource("interface_host_port");
  std::optional<std::string> uri = rule.FindStringDefineInResource("join_step_uri");
  // Reporting needs both defines. Without them the step still counts as reached.
  if (!host_port || !uri) return;
  std::string query = "device_id=" + EscapeQueryValue(UUID()) +
                      "&game_package=" + EscapeQueryValue(rule.GetGamePackageDefnieInResource()) +
                      "&join_step=" + std::to_string(join_step) +
                      "&join_brand=" + EscapeQueryValue(rule.GetDeviceBrand()) +
                      "&join_message=" + EscapeQueryValue(join_message);
  // No response handler is attached, as nothing in the update waits for a report.
  GCHttpGroup::Instance().HttpAccess(*host_port, *uri, query)->WarnOnWWWFail = false;
}

std::string GCUpdate::GetIOToolName() const {
  if (machine_name != "unknown") return machine_name;
  // The process ID keeps two clients on the same device apart in the tool.
  return engine::Application::Instance().device().name + "." + std::to_string(getpid());
}

void GCUpdate::InitClientPublicIP(const std::string& host_port, const std::string& uri) {
  std::shared_ptr<GCHttpRequest> r =
      GCHttpGroup::Instance().HttpAccess(host_port, uri, std::nullopt);
  r->WarnOnWWWFail = false;
  r->after_response = ByteArrayParamDelegate::Member<&GCUpdate::OnPublicIP>(this);
}

// A failed request, or a body in which no IPv4 address is found, keeps the address known so far.
void GCUpdate::OnPublicIP(const ByteArray& www_bytes) {
  if (!www_bytes) return;
  if (std::optional<std::string> ip = PublicIPv4Of(Text(www_bytes))) client_public_ip = *ip;
}

// Gives an empty string until Step 5 has stored a table.
std::string GCUpdate::GetClientUpdateHeadString(const std::string& key, int32_t index) const {
  return client_update_table ? client_update_table->GetHeadString(key, index) : std::string();
}

}  // namespace host
