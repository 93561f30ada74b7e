// The desktop activity's settings file "activity.json" as the platform layer uses it: every
// method it lists is called with no and with one argument, each static field and the locale
// and files folder are read, and the messages the answers send are delivered. Bad settings
// raise exceptions the callers catch; an int answer is the listed number or an exception.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/java/java_activity.h"
#include "fuzz/fuzz_input.h"

namespace {
template <class F>
void Try(F&& f) {
  try {
    f();
  } catch (const std::exception&) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path app = [] {
    std::filesystem::path p = fuzz::RunFolder("fuzz-activity");
    engine::SetLogSink([](const std::string&) {});
    engine::Application::Instance().Configure(p.string(), p.string(), p.string());
    engine::SceneManager::Instance().LoadEmptyScene("fuzz");
    return p;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::WriteFile(app / "activity.json", text);
  engine::JavaActivity& activity = engine::JavaActivity::Instance();
  activity.Reload();

  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  std::vector<std::string> methods = {"getPermissionStatus"};
  const nlohmann::json* listed = nullptr;  // the "methods" object
  std::vector<std::pair<std::string, std::string>> fields = {{"android/os/Build", "BRAND"}};
  if (j.is_object()) {
    if (auto m = j.find("methods"); m != j.end() && m->is_object()) listed = &*m;
    if (listed)
      for (auto it = listed->begin(); it != listed->end() && methods.size() < 8; ++it)
        methods.push_back(it.key());
    if (auto s = j.find("static"); s != j.end() && s->is_object())
      for (auto c = s->begin(); c != s->end() && fields.size() < 8; ++c)
        if (c->is_object())
          for (auto f = c->begin(); f != c->end() && fields.size() < 8; ++f)
            fields.emplace_back(c.key(), f.key());
  }
  for (const std::string& m : methods) {
    for (const std::vector<engine::JavaValue>& args :
         {std::vector<engine::JavaValue>{}, std::vector<engine::JavaValue>{std::string("a")},
          std::vector<engine::JavaValue>{int32_t{7}, 1.5, true}}) {
      Try([&] { activity.CallVoid(m, args); });
      Try([&] { activity.CallString(m, args); });
      int32_t got = 0;
      try {
        got = activity.CallInt(m, args);
      } catch (const std::exception&) {
        continue;
      }
      // A method listed with a plain number answers that number, or raises when it is no int.
      if (!listed) continue;
      auto entry = listed->find(m);
      if (entry != listed->end() && entry->is_number_integer() &&
          (entry->is_number_unsigned() ? entry->get<uint64_t>() != static_cast<uint64_t>(got)
                                       : entry->get<int64_t>() != got))
        __builtin_trap();
    }
  }
  for (const auto& cf : fields) Try([&] { activity.GetStaticString(cf.first, cf.second); });
  Try([&] { activity.GetFilesDirCanonicalPath(); });
  Try([&] { activity.GetDefaultLocaleLanguage(); });
  Try([&] { activity.GetDefaultLocaleCountry(); });
  activity.DeliverMessages();
  engine::SceneManager::Instance().FlushDestroyed();
  return 0;
}
