/*
 * Answers questions about the build and the device from two sources: text resources packed with
 * the client, and small persistent files that are created empty on first read. The constructor
 * parses the defines before anything looks one up, and lookups without a match fall back to a
 * default, to the key or to null. InitDeveloper decides from the developer file and the finger
 * gesture whether the developer panel takes the place of the normal update start, and hooks
 * ListenDeveloper into the time's update callback for later. The panel made by Init is held
 * weakly, so the text setters do nothing once it is gone.
 */
#include "host/update/gc_hidden_rule.h"

#include <netdb.h>
#include <sys/socket.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/file_read.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/ui_package.h"
#include "engine/ui/ui_root.h"
#include "host/frame/error.h"
#include "host/frame/gc_io.h"
#include "host/frame/gc_time.h"
#include "host/platform/android_specifics.h"
#include "host/platform/os_wrapper.h"
#include "host/script/gc_python.h"
#include "host/update/update_texts.h"

namespace host {

namespace {
// Deployment settings with their defaults, overridden by resource defines of the same name.
constexpr const char* kGameNameKey = "game_name";
constexpr const char* kDefaultGameName = "qorv";
constexpr const char* kWindowsMachineInfoKey = "windows_machine_info_host_port";
constexpr const char* kDefaultWindowsMachineInfo = "192.168.1.10:80";
constexpr const char* kLinuxMachineInfoKey = "linux_machine_info_host_port";
constexpr const char* kDefaultLinuxMachineInfo = "machineinfo.example.com:80";

constexpr const char* kLanguagePackage = "UI/language_com";

// The text is copied out before the asset goes back to Resources, so the result outlives the
// release. Null means there is no such resource; an empty resource gives an empty string.
std::optional<std::string> LoadTextResource(const std::string& name) {
  std::unique_ptr<engine::TextAsset> asset = engine::Resources::Load(name);
  if (!asset) return std::nullopt;
  std::string text = asset->text();
  engine::Resources::Release(std::move(asset));
  return text;
}

// A file that cannot be read throws instead of passing for empty text; ReadOrCreate therefore
// tests for existence first.
std::string ReadWholeFile(const std::string& path) {
  std::optional<std::string> text = engine::ReadFileText(path);
  if (!text) throw Error("Failed to open '" + path + "' for reading.");
  return std::move(*text);
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw Error("Failed to open '" + path + "' for writing.");
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Stream output is buffered, so a full disk may show only here. Without the flush the error
  // would be lost in the destructor.
  out.flush();
  if (!out) throw Error("Failed to write '" + path + "'.");
}

// The persistent file's text; a missing file is created empty.
std::string ReadOrCreate(const std::string& relative) {
  std::string path = GCIO::Instance().GetExistFolderFilePath(relative);
  if (!std::filesystem::exists(path)) {
    WriteWholeFile(path, "");
    return {};
  }
  return ReadWholeFile(path);
}

}  // namespace

// Created on first use and not deleted here, so no destructor runs at exit while other statics may
// still use it.
GCHiddenRule& GCHiddenRule::Instance() {
  static GCHiddenRule* p = new GCHiddenRule;
  return *p;
}

GCHiddenRule::GCHiddenRule() {
  call_script = [](const std::string& module, const std::string& function) {
    GCPython::Instance().CallPythonModuleFunction(module, function, std::nullopt, INT32_MIN);
  };
  // Must come before game_name is set: until the define lines are loaded the lookup finds nothing
  // and the default name would win.
  ReadResourceDefines();
  game_name = FindStringDefineInResource(kGameNameKey).value_or(kDefaultGameName);
}

// The four fields are cleared first, so without the resource they stay empty, and an empty
// operator is what IsDevelop takes for a development build.
void GCHiddenRule::ReadResourceDefines() {
  game_package_define_in_resource.clear();
  game_operator_define_in_resource.clear();
  game_logic_define_in_resource.clear();
  client_update_host_port_define_in_resources.clear();
  if (std::optional<std::string> text = LoadTextResource("client_update_info")) {
    ClientUpdateInfo info = ParseClientUpdateInfo(*text);
    game_package_define_in_resource = std::move(info.game_package);
    game_operator_define_in_resource = std::move(info.game_operator);
    game_logic_define_in_resource = std::move(info.game_logic);
    client_update_host_port_define_in_resources = std::move(info.client_update_host_port);
    // Without the resource this list stays unset, and lookups report no match until
    // AddStringDefineInResource creates it.
    define_in_resource = std::move(info.lines);
  }
  GCIO::Instance().WriteFileLine("资源中的信息<" + game_package_define_in_resource + "|" +
                                 game_operator_define_in_resource + "|" +
                                 game_logic_define_in_resource + "|" +
                                 client_update_host_port_define_in_resources + ">");
}

std::optional<std::string> GCHiddenRule::FindStringDefineInResource(const std::string& key) const {
  if (!define_in_resource) return std::nullopt;
  return FindDefine(*define_in_resource, key);
}

// A missing define and one whose value equals its key look the same here; callers that must tell
// them apart use FindStringDefineInResource.
std::string GCHiddenRule::GetStringDefineInResource(const std::string& key) const {
  return FindStringDefineInResource(key).value_or(key);
}

void GCHiddenRule::AddStringDefineInResource(const std::string& s) {
  if (!define_in_resource) define_in_resource.emplace();
  define_in_resource->push_back(s);
}

// The list is parsed on the first call and kept. A missing resource is kept as an empty set, so it
// is not looked for again and each name answers false.
bool GCHiddenRule::HasResource(const std::string& resource_name) {
  if (!resource_set) {
    std::optional<std::string> text = LoadTextResource("client_resource_info");
    resource_set = text ? ParseClientResourceInfo(*text) : std::unordered_set<std::string>{};
  }
  return resource_set->count(resource_name) > 0;
}

std::string GCHiddenRule::GetPackTime() const {
  return LoadTextResource("pack").value_or("");
}

std::string GCHiddenRule::GetWindowsMachineInfoHostPort() const {
  return FindStringDefineInResource(kWindowsMachineInfoKey).value_or(kDefaultWindowsMachineInfo);
}

std::string GCHiddenRule::GetLinuxMachineInfoHostPort() const {
  return FindStringDefineInResource(kLinuxMachineInfoKey).value_or(kDefaultLinuxMachineInfo);
}

// An empty brand is not taken as final: the next call asks the system again, while a non-empty one
// is kept.
std::string GCHiddenRule::GetDeviceBrand() {
  if (!device_brand || device_brand->empty())
    device_brand = AndroidSpecified::GetOSBuildInfo("BRAND");
  return *device_brand;
}

// The lookup is synchronous, so the calling thread waits for the resolver. Asking for AF_UNSPEC
// lets either family come back.
std::optional<std::string> GCHiddenRule::GetNetType(const std::string& test_host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (int rc = getaddrinfo(test_host.c_str(), nullptr, &hints, &list); rc != 0) {
    GCIO::Instance().WriteLine("GetNetType(" + test_host + ") " + gai_strerror(rc));
    return std::nullopt;
  }
  std::optional<std::string> type;
  // The loop ends at the first entry that sets type, so the resolver's order decides: IPv6
  // followed by IPv4 gives "ipv6".
  for (addrinfo* a = list; a && !type; a = a->ai_next) {
    if (a->ai_family == AF_INET) type = "ipv4";
    if (a->ai_family == AF_INET6) type = "ipv6";
  }
  // Needed only on this path; a failed getaddrinfo has returned above with no list to free.
  freeaddrinfo(list);
  return type;
}

// Returns true when the developer panel was opened, in which case GCUpdate::Start does not begin
// the update chain itself.
bool GCHiddenRule::InitDeveloper() {
  developer_device_name = ReadOrCreate("developer.txt");
  // A development build with no recorded name becomes "unknown". That makes IsDeveloper true,
  // opens the panel below, and is stored so that the next start does the same until another name
  // is set.
  if (IsDevelop() && !IsDeveloper()) SetDeveloper("unknown");
  engine::Time::SetTargetFrameRate(60);
  GCTime& time = GCTime::Instance();
  EmptyDelegate listener = EmptyDelegate::Member<&GCHiddenRule::ListenDeveloper>(this);
  // Registered once, however often a script runs this again.
  time.SetUpdateCallback(time.UpdateCallback() - listener + listener);
  // There is no earlier check to measure a frame from at start-up, so fingers are counted
  // unscaled. The name "unknown" opens the panel without the gesture.
  if (developer_device_name == "unknown" || CheckDeveloperHiddenDoor(false)) {
    // The script file has to be on disk before the call below names its module.
    CreateDeveloperPyFile();
    call_script("Developer", "first_open_developer_panel");
    return true;
  }
  return false;
}

// Memory and file change together, so IsDeveloper answers the same now and after a restart.
void GCHiddenRule::SetDeveloper(const std::string& name) {
  developer_device_name = name;
  WriteWholeFile(GCIO::Instance().GetExistFolderFilePath("developer.txt"), name);
}

// The delegate is rebuilt from the same object and method that InitDeveloper added, so no handle
// has to be stored for removing it.
void GCHiddenRule::StopDeveloper() {
  GCTime& time = GCTime::Instance();
  time.SetUpdateCallback(time.UpdateCallback() -
                         EmptyDelegate::Member<&GCHiddenRule::ListenDeveloper>(this));
}

bool GCHiddenRule::CheckDeveloperHiddenDoor(bool use_frame) {
  const engine::Input& input = engine::Input::Instance();
  // A desktop has no five fingers: Space stands in for them.
  if (input.touchCount() == 0 && input.GetKey(engine::KeyCode::kSpace)) return true;
  // Ended and canceled touches can still be listed in the frame they finish, but those fingers are
  // no longer down.
  int count = 0;
  for (const engine::Touch& t : input.touches())
    if (t.phase != engine::TouchPhase::kEnded && t.phase != engine::TouchPhase::kCanceled) ++count;
  float now = static_cast<float>(engine::Time::RealtimeSinceStartup());
  if (use_frame) {
    // A stalled frame sees the same fingers for longer: it needs proportionally more.
    float frames = (now - last_check_developer_time) * engine::Time::TargetFrameRate();
    // A check that comes sooner than one target frame must not raise the count, so the divisor is
    // at least 1.
    if (frames < 1) frames = 1;
    // With a target of 60 and 0.05 s since the last check, frames is about 3, so five fingers
    // count as 1 and do not open the door.
    count = static_cast<int>(count / frames);
  }
  last_check_developer_time = now;
  return count > 4;
}

void GCHiddenRule::ListenDeveloper() {
  if (!CheckDeveloperHiddenDoor(true)) return;
  CreateDeveloperPyFile();
  call_script("Developer", "open_developer_panel");
}

// Written once per run from the packed resource, which replaces a copy left by an earlier build.
// Both the start-up path and the gesture call this, and the flag makes the second call free.
void GCHiddenRule::CreateDeveloperPyFile() {
  if (has_create_py_file) return;
  has_create_py_file = true;
  WriteWholeFile(GCIO::Instance().GetExistFolderFilePath("pycode/Developer.py"),
                 LoadTextResource("Developer").value_or(""));
}

// Zero means both "not read yet" and "no step stored", so the file is read again until a step
// exists. Text that is not a number counts as 0.
int32_t GCHiddenRule::GetJoinStep() {
  if (join_step != 0) return join_step;
  std::string text = ReadOrCreate("join_step");
  join_step = text.empty() ? 0 : ParseDecimalInt32(text).value_or(0);
  return join_step;
}

// With 30 stored, 20 and 30 return false and write nothing, while 40 is stored and returns true.
// GCUpdate sends a step report only on true.
bool GCHiddenRule::SetJoinStep(int32_t step) {
  if (step <= GetJoinStep()) return false;
  join_step = step;
  WriteWholeFile(GCIO::Instance().GetExistFolderFilePath("join_step"), std::to_string(step));
  return true;
}

void GCHiddenRule::Init() {
  Guard([&] {
    engine::ui::UIRoot& root = engine::ui::UIRoot::Instance();
    root.SetContentScaleFactor(1334, 750);
    language_package = engine::ui::UIPackage::AddPackage(kLanguagePackage);
    std::unique_ptr<engine::ui::GObject> obj = language_package->CreateObject("select_language");
    engine::ui::GComponent* com = obj ? obj->asCom() : nullptr;
    // An unusable package is logged and leaves language_panel unset, so the text setters stay
    // silent.
    if (!com) {
      GCIO::Instance().WriteLine(std::string("GCHiddenRule.Init: select_language of ") +
                                 kLanguagePackage + " is not a UI component");
      return;
    }
    com->MakeFullScreen();
    const std::string& package = game_package_define_in_resource;
    auto select = [&](int page) {
      engine::ui::Controller* c = com->GetController("ctrl_bg");
      if (!c) throw Error("GCHiddenRule.Init: select_language has no controller ctrl_bg");
      c->SetSelectedIndex(page);
    };
    // Other packages keep the page the component starts with, and only these two need the
    // controller to exist.
    if (package.starts_with("dirovod1"))
      select(1);
    else if (package.starts_with("zidirav2"))
      select(2);
    // Ownership passes to the root; the object itself does not move, so com stays valid for the
    // weak reference below.
    root.AddChild(std::move(obj));
    language_panel = com;
  });
}

// A missing panel is normal, before Init or after the panel is destroyed, and returns quietly. A
// panel that lacks the named text field is logged with the caller's message.
void GCHiddenRule::SetPanelText(const char* child, const std::string& text, const char* error) {
  engine::ui::GComponent* panel = language_panel.Get();
  if (!panel) return;
  engine::ui::GObject* obj = panel->GetChild(child);
  engine::ui::GTextField* field = obj ? obj->asTextField() : nullptr;
  if (!field) {
    GCIO::Instance().WriteLine(error);
    return;
  }
  field->SetText(text);
}

void GCHiddenRule::SetDebugText(const std::optional<std::string>& text) {
  SetPanelText("debug_text", text.value_or(""), "GE_EXC SetDebugTextError");
}

void GCHiddenRule::SetNetText(const std::optional<std::string>& text) {
  std::string shown;
  if (text && !text->empty()) {
    std::string language, country;
    if (OSImpl* os = OSWrapper::Instance().os_impl.get()) {
      language = os->GetCurrentLanguage();
      country = os->GetCurrentCountry();
    }
    // The most specific define wins: text "wait" with "zh" and "CN" tries "waitzhCN", then
    // "waitzh", then "wait", and finally shows "wait" itself. Null or empty text skips the lookup
    // and clears the field.
    std::optional<std::string> found = FindStringDefineInResource(*text + language + country);
    if (!found) found = FindStringDefineInResource(*text + language);
    if (!found) found = FindStringDefineInResource(*text);
    shown = found.value_or(*text);
  }
  SetPanelText("net_text", shown, "GE_EXC SetNetTextError");
}

// The component leaves its parent before the package it was created from is removed. Clearing both
// pointers makes a second call return at once.
void GCHiddenRule::DestroyLauguageComponent() {
  engine::ui::GComponent* panel = language_panel.Get();
  if (!panel) return;
  if (engine::ui::GComponent* parent = panel->parent()) parent->RemoveChild(panel);
  if (language_package) engine::ui::UIPackage::RemovePackage(language_package->path());
  language_panel = nullptr;
  language_package = nullptr;
}

void GCHiddenRule::SetOpenChainChangeCallback(EmptyDelegate d) {
  open_chain_change_callback = std::move(d);
}

// Compares the chain ID once per late update, so several changes in between give one callback, and
// a change from 0 to 3 and back to 0 gives none. The ID is latched before the callback runs, so a
// callback that sets a new one is called again at the next late update.
void GCHiddenRule::LateUpdate() {
  LateUpdateIsFullScreen = NowUpdateIsFullScreen;
  if (NowUpdateOpenChainID == LateUpdateOpenChainID) return;
  LateUpdateOpenChainID = NowUpdateOpenChainID;
  if (open_chain_change_callback) open_chain_change_callback();
}

}  // namespace host
