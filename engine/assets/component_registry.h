// Components that templates and scenes may name by type, each registered explicitly by its
// folder's registration function, and the reader through which a component takes its
// field values from the template's JSON.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/types.h"

namespace engine {

class GameObject;

// Typed access to one component's fields. A value of the wrong type keeps the default
// and is noted as a problem, so one bad field does not lose the others.
// A field naming another scene object of the same template, bound once the whole template
// is built (the object it names may come after the component's own object).
struct ObjectRefRequest {
  std::string key;
  std::string path;  // from the template's root: "" the root, "a/b" a descendant
  std::function<void(GameObject*)> bind;
};

class FieldReader {
 public:
  FieldReader(const nlohmann::json* fields, std::vector<std::string>* problems,
              std::vector<ObjectRefRequest>* refs = nullptr)
      : fields_(fields), problems_(problems), refs_(refs) {}
  bool Has(const std::string& key) const;
  float Float(const std::string& key, float def) const;
  int Int(const std::string& key, int def) const;
  bool Bool(const std::string& key, bool def) const;
  std::string String(const std::string& key, const std::string& def) const;
  // ["a", "b"]; empty when absent.
  std::vector<std::string> Strings(const std::string& key) const;
  // [x, y, z]
  Vector3 Vec3(const std::string& key, Vector3 def) const;
  // [r, g, b] or [r, g, b, a]
  Color Col(const std::string& key, Color def) const;
  // {"ref": "path"}: bind receives the named object after the template is built, or null
  // (with a problem noted) when the template has no object at that path.
  void ObjectRef(const std::string& key, std::function<void(GameObject*)> bind) const;

 private:
  const nlohmann::json* Get(const std::string& key) const;
  void Problem(const std::string& key, const char* expected) const;
  const nlohmann::json* fields_;
  std::vector<std::string>* problems_;
  std::vector<ObjectRefRequest>* refs_;
};

class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>(const FieldReader&)>;
  static ComponentRegistry& Instance();

  // Registering a type name again replaces its factory.
  void Register(const std::string& type, Factory factory);
  // T reads its own fields when it has ReadFields(const FieldReader&).
  template <class T>
  void Register(const std::string& type) {
    Register(type, [](const FieldReader& r) -> std::unique_ptr<Component> {
      auto c = std::make_unique<T>();
      if constexpr (requires { c->ReadFields(r); }) c->ReadFields(r);
      return c;
    });
  }
  const Factory* Find(const std::string& type) const;
  std::vector<std::string> TypeNames() const;

 private:
  std::map<std::string, Factory> factories_;
};

// The engine's own components (camera); called once at start-up, safe to call again.
void register_assets_components();

}  // namespace engine
