// The desktop stand-in of the Java activity: answers come from the settings file
// "<app>/activity.json" of the application package, and every request is recorded.
//
// {
//   "static":  {"android/os/Build": {"BRAND": "gchost"}},
//   "files_dir": "/data/files",                  (default: the internal files folder)
//   "locale":  {"language": "zh", "country": "CN"},
//   "methods": {
//     "getPermissionStatus": 0,                  (the answer for any arguments)
//     "voskerLogin": {"result": null,            (void)
//                     "messages": [{"object": "VoskerSDK", "method": "OnMessage", "arg": "x"}]},
//     "voskerPay":   {"answers": [{"args": ["a", 2, true], "result": 1}], "result": 0},
//     "buglyTestCrash": {"throw": "java.lang.RuntimeException: test crash"},
//     "buglyTestNativeCrash": {"native_crash": true}   (really crashes the process)
//   },
//   "crash_upload_folder": "http://127.0.0.1:8000/crash/"   (a setting read by name)
// }
// Settings the SDK stand-ins read by name: "voice_server" (URL of tools/voice_server.py),
// "voice_record_wav" (a WAV file recordings copy) or "voice_record_seconds" (tone length),
// "voice_engine": "none" (no voice engine), "im_server" ("host:port" of tools/im_server.py).
// A method the settings do not list does not exist on the activity.
#include <climits>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/application.h"
#include "engine/core/json_number.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/java/crash_reporter.h"
#include "engine/java/java_activity.h"

namespace engine {

namespace {
// The arguments as the settings write them: strings, numbers and booleans.
nlohmann::json ToJson(const std::vector<JavaValue>& args) {
  nlohmann::json out = nlohmann::json::array();
  for (const JavaValue& v : args) std::visit([&](const auto& x) { out.push_back(x); }, v);
  return out;
}
}  // namespace

struct JavaActivity::Impl {
  std::string loaded_app;
  nlohmann::json settings = nlohmann::json::object();

  void Load(const std::string& app) {
    loaded_app = app;
    settings = nlohmann::json::object();
    std::string path = app + "/activity.json";
    std::ifstream in(path);
    if (!in) return;
    try {
      nlohmann::json j = nlohmann::json::parse(in);
      if (!j.is_object()) throw std::runtime_error("not an object");
      settings = std::move(j);
    } catch (const std::exception& e) {
      LogError("Failed to read activity settings '" + path + "': " + e.what() + ".");
    }
  }

  const nlohmann::json* Section(const char* key) const {
    auto it = settings.find(key);
    return it != settings.end() && it->is_object() ? &*it : nullptr;
  }

  // The answer entry for one call: the first "answers" row whose args match, else the
  // method's own entry.
  const nlohmann::json& Answer(const std::string& method, const std::vector<JavaValue>& args) {
    const nlohmann::json* methods = Section("methods");
    if (!methods || !methods->contains(method))
      throw JavaException("java.lang.NoSuchMethodError: " + method);
    const nlohmann::json& entry = (*methods)[method];
    if (entry.is_object()) {
      auto rows = entry.find("answers");
      if (rows != entry.end() && rows->is_array())
        for (const auto& row : *rows)
          if (row.is_object() && row.value("args", nlohmann::json::array()) == ToJson(args))
            return row;
    }
    return entry;
  }
};

namespace {
// Calls the pump of the Java messages once per frame; lives on a scene object of its own.
class JavaMessagePump final : public Component {
 public:
  void OnUpdate() override { JavaActivity::Instance().DeliverMessages(); }
};

WeakRef<GameObject> g_pump;

std::string BuildDefault(const std::string& field) {
  const DeviceInfo& d = Application::Instance().device();
  if (field == "BRAND" || field == "MANUFACTURER") return "desktop";
  if (field == "MODEL") return d.model;
  if (field == "DEVICE") return d.name;
  throw JavaException("java.lang.NoSuchFieldError: " + field);
}
}  // namespace

JavaActivity& JavaActivity::Instance() {
  static JavaActivity* p = new JavaActivity;
  return *p;
}

JavaActivity::JavaActivity()
    : impl_(std::make_unique<Impl>()), main_thread_(std::this_thread::get_id()) {}

JavaActivity::Impl& JavaActivity::impl() {
  const std::string& app = Application::Instance().appPath();
  if (impl_->loaded_app != app) {
    impl_->Load(app);
    ClearCalls();
  }
  return *impl_;
}

void JavaActivity::Reload() {
  impl_->Load(Application::Instance().appPath());
  ClearCalls();
}

void JavaActivity::Record(Call call) {
  std::lock_guard lock(mu_);
  calls_.push_back(std::move(call));
}

std::vector<JavaActivity::Call> JavaActivity::calls() const {
  std::lock_guard lock(mu_);
  return calls_;
}

void JavaActivity::ClearCalls() {
  std::lock_guard lock(mu_);
  calls_.clear();
}

namespace {
// Runs what an answer entry asks for besides its result: a thrown exception, messages back.
void Perform(JavaActivity& activity, const nlohmann::json& answer) {
  if (!answer.is_object()) return;
  if (auto m = answer.find("messages"); m != answer.end() && m->is_array())
    for (const auto& msg : *m)
      if (msg.is_object())
        activity.SendMessageToScene(msg.value("object", ""), msg.value("method", ""),
                                    msg.value("arg", ""));
  if (auto t = answer.find("throw"); t != answer.end() && t->is_string())
    throw JavaException(t->get<std::string>());
  if (answer.value("native_crash", false)) CrashReporter::CrashNatively();
}

const nlohmann::json& Result(const nlohmann::json& answer) {
  static const nlohmann::json none;
  if (!answer.is_object()) return answer;
  auto r = answer.find("result");
  return r != answer.end() ? *r : none;
}
}  // namespace

void JavaActivity::CallVoid(const std::string& method, const std::vector<JavaValue>& args) {
  Impl& s = impl();
  EnsurePump();
  Record({"void", method, args});
  Perform(*this, s.Answer(method, args));
}

int32_t JavaActivity::CallInt(const std::string& method, const std::vector<JavaValue>& args) {
  Impl& s = impl();
  EnsurePump();
  Record({"int", method, args});
  const nlohmann::json& answer = s.Answer(method, args);
  Perform(*this, answer);
  const nlohmann::json& r = Result(answer);
  // A number beyond int32 would wrap: it is no int answer either.
  std::optional<int64_t> v = WholeNumberIn(r, INT32_MIN, INT32_MAX);
  if (!v) throw JavaException("java.lang.NoSuchMethodError: " + method + " does not return an int");
  return static_cast<int32_t>(*v);
}

std::string JavaActivity::CallString(const std::string& method,
                                     const std::vector<JavaValue>& args) {
  Impl& s = impl();
  EnsurePump();
  Record({"string", method, args});
  const nlohmann::json& answer = s.Answer(method, args);
  Perform(*this, answer);
  const nlohmann::json& r = Result(answer);
  if (r.is_null()) return {};  // a Java null string
  if (!r.is_string())
    throw JavaException("java.lang.NoSuchMethodError: " + method + " does not return a String");
  return r.get<std::string>();
}

std::optional<std::string> JavaActivity::Setting(const std::string& key) {
  Impl& s = impl();
  auto it = s.settings.find(key);
  if (it == s.settings.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::string JavaActivity::GetStaticString(const std::string& class_name, const std::string& field) {
  Impl& s = impl();
  Record({"static", class_name + "." + field, {}});
  if (const nlohmann::json* classes = s.Section("static")) {
    auto c = classes->find(class_name);
    if (c != classes->end() && c->is_object()) {
      auto f = c->find(field);
      if (f != c->end()) {
        if (!f->is_string())
          throw JavaException("java.lang.NoSuchFieldError: " + field + " is not a String");
        return f->get<std::string>();
      }
    }
  }
  if (class_name == "android/os/Build") return BuildDefault(field);
  throw JavaException("java.lang.NoClassDefFoundError: " + class_name);
}

std::string JavaActivity::GetFilesDirCanonicalPath() {
  Impl& s = impl();
  Record({"files_dir", "getFilesDir", {}});
  std::string dir = Application::Instance().internalPath();
  if (auto it = s.settings.find("files_dir"); it != s.settings.end() && it->is_string())
    dir = it->get<std::string>();
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::canonical(dir, ec);
  if (ec) throw JavaException("java.io.IOException: " + dir + ": " + ec.message());
  return canonical.string();
}

std::string JavaActivity::GetDefaultLocaleLanguage() {
  Impl& s = impl();
  Record({"locale", "getLanguage", {}});
  const nlohmann::json* l = s.Section("locale");
  return l ? l->value("language", std::string("en")) : "en";
}

std::string JavaActivity::GetDefaultLocaleCountry() {
  Impl& s = impl();
  Record({"locale", "getCountry", {}});
  const nlohmann::json* l = s.Section("locale");
  return l ? l->value("country", std::string("US")) : "US";
}

void JavaActivity::SendMessageToScene(const std::string& object, const std::string& method,
                                      const std::string& arg) {
  {
    std::lock_guard lock(mu_);
    messages_.push_back({object, method, arg});
  }
  EnsurePump();
}

int JavaActivity::DeliverMessages() {
  std::deque<Message> batch;
  {
    std::lock_guard lock(mu_);
    batch.swap(messages_);
  }
  for (const Message& m : batch) {
    GameObject* go = SceneManager::Instance().Find(m.object);
    if (!go) {
      LogError("SendMessage: object " + m.object + " not found!");
      continue;
    }
    if (!go->SendMessage(m.method, m.arg))
      LogError("SendMessage: " + m.object + " has no receiver for " + m.method + "!");
  }
  return static_cast<int>(batch.size());
}

void JavaActivity::EnsurePump() {
  if (std::this_thread::get_id() != main_thread_ || g_pump.GetLive()) return;
  auto& sm = SceneManager::Instance();
  GameObject* go = sm.CreateGameObject("JavaMessagePump");
  sm.DontDestroyOnLoad(go);
  go->AddComponent<JavaMessagePump>();
  g_pump = go;
}

}  // namespace engine
