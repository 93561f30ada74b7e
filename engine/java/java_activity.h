// The bridge to the game's Java activity: named activity methods taking boxed Java values
// (Boolean, Integer, Double, String), static values of Java classes, and the text messages the Java
// side sends to scene objects.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace engine {

// An exception thrown on the Java side (or by the native interface itself), as its class
// name and message: "java.lang.NoSuchMethodError: voskerLogin".
class JavaException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One argument of an activity method, as the Java side receives it boxed.
using JavaValue = std::variant<bool, int32_t, double, std::string>;

class JavaActivity {
 public:
  static JavaActivity& Instance();

  // One request the host made, as the activity saw it.
  struct Call {
    std::string kind;  // "void", "int", "string", "static", "files_dir", "locale"
    std::string name;  // method name, or class + "." + field for static values
    std::vector<JavaValue> args;
    bool operator==(const Call&) const = default;
  };

  // Activity methods. A Java exception reaches the caller as JavaException.
  void CallVoid(const std::string& method, const std::vector<JavaValue>& args);
  int32_t CallInt(const std::string& method, const std::vector<JavaValue>& args);
  std::string CallString(const std::string& method, const std::vector<JavaValue>& args);

  // A text setting of the desktop activity by name (none when absent or not text).
  std::optional<std::string> Setting(const std::string& key);

  // A static text field of a Java class, such as "android/os/Build" "BRAND".
  std::string GetStaticString(const std::string& class_name, const std::string& field);
  // The activity's getFilesDir().getCanonicalPath().
  std::string GetFilesDirCanonicalPath();
  // The default locale's getLanguage() / getCountry().
  std::string GetDefaultLocaleLanguage();
  std::string GetDefaultLocaleCountry();

  // A message the Java side sends to a scene object by name: from any thread; delivered on
  // the main thread at the next frame to that object's method. Messages to a missing object
  // are dropped with a log line, as the platform does.
  void SendMessageToScene(const std::string& object, const std::string& method,
                          const std::string& arg);
  // Delivers the waiting messages in the order they were sent; main thread.
  int DeliverMessages();

  // Every request since the settings were (re)loaded.
  std::vector<Call> calls() const;
  void ClearCalls();
  // Reads the activity settings again (the desktop reads them on first use and whenever the
  // application package changed).
  void Reload();

  struct Impl;

 private:
  JavaActivity();
  Impl& impl();
  void EnsurePump();
  void Record(Call call);

  std::unique_ptr<Impl> impl_;
  std::thread::id main_thread_;
  mutable std::mutex mu_;
  std::vector<Call> calls_;
  struct Message {
    std::string object, method, arg;
  };
  std::deque<Message> messages_;
};

}  // namespace engine
