/*
 * Connects type names in JSON to the code that makes components. A factory is looked up by name
 * and called with a FieldReader over the component's fields; each typed getter returns the value,
 * or the caller's default when the key is absent or its value has the wrong type. Only the second
 * case is noted, in a problem list that the caller owns and reports. References to other objects
 * are queued in a second list for the caller to bind.
 */
#include "engine/assets/component_registry.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/render/camera.h"

namespace engine {

// Null fields and fields that are not an object both look like an absent key, so every getter
// falls back to its default without a problem. A key whose value is JSON null does count as
// present, and the typed getters note it as a wrong type.
const nlohmann::json* FieldReader::Get(const std::string& key) const {
  if (!fields_ || !fields_->is_object()) return nullptr;
  auto it = fields_->find(key);
  return it == fields_->end() ? nullptr : &*it;
}

void FieldReader::Problem(const std::string& key, const char* expected) const {
  // expected completes the sentence, as in "field 'depth' is not a number"; the caller adds the
  // asset, object and component names when it logs the line.
  if (problems_) problems_->push_back("field '" + key + "' is not " + expected);
}

// Does not call bind, only queues it with the path. With the key absent or malformed nothing is
// queued and bind never runs, so the component must already hold a usable value. A reader made
// without a refs list drops even a well-formed reference, with no problem noted.
void FieldReader::ObjectRef(const std::string& key, std::function<void(GameObject*)> bind) const {
  const nlohmann::json* v = Get(key);
  if (!v) return;
  auto path = v->is_object() ? v->find("ref") : v->end();
  if (!v->is_object() || path == v->end() || !path->is_string()) {
    Problem(key, "a reference {\"ref\": path}");
    return;
  }
  if (refs_) refs_->push_back(ObjectRefRequest{key, path->get<std::string>(), std::move(bind)});
}

bool FieldReader::Has(const std::string& key) const {
  return Get(key) != nullptr;
}

float FieldReader::Float(const std::string& key, float def) const {
  const nlohmann::json* j = Get(key);
  if (!j) return def;
  if (!j->is_number()) return Problem(key, "a number"), def;
  return j->get<float>();
}

int FieldReader::Int(const std::string& key, int def) const {
  const nlohmann::json* j = Get(key);
  if (!j) return def;
  // A number written as 3.0 is refused too, because JSON parsing stores it as floating point;
  // 2147483648 is refused as one above INT32_MAX.
  if (!j->is_number_integer() || j->get<int64_t>() < INT32_MIN || j->get<int64_t>() > INT32_MAX)
    return Problem(key, "an int32"), def;
  return j->get<int>();
}

bool FieldReader::Bool(const std::string& key, bool def) const {
  const nlohmann::json* j = Get(key);
  if (!j) return def;
  if (!j->is_boolean()) return Problem(key, "a boolean"), def;
  return j->get<bool>();
}

std::string FieldReader::String(const std::string& key, const std::string& def) const {
  const nlohmann::json* j = Get(key);
  if (!j) return def;
  if (!j->is_string()) return Problem(key, "a string"), def;
  return j->get<std::string>();
}

std::vector<std::string> FieldReader::Strings(const std::string& key) const {
  const nlohmann::json* j = Get(key);
  if (!j) return {};
  const bool ok = j->is_array() && std::all_of(j->begin(), j->end(), [](const nlohmann::json& v) {
                    return v.is_string();
                  });
  // One element that is not a string loses the whole list, while an empty list passes.
  if (!ok) return Problem(key, "a list of strings"), std::vector<std::string>{};
  return j->get<std::vector<std::string>>();
}

namespace {
// Both bounds are inclusive, so 3 and 3 means exactly three numbers. The size is tested first,
// which lets callers index the elements up to min freely.
bool Numbers(const nlohmann::json& j, size_t min, size_t max) {
  if (!j.is_array() || j.size() < min || j.size() > max) return false;
  for (const auto& v : j)
    if (!v.is_number()) return false;
  return true;
}
}  // namespace

Vector3 FieldReader::Vec3(const std::string& key, Vector3 def) const {
  const nlohmann::json* j = Get(key);
  if (!j) return def;
  if (!Numbers(*j, 3, 3)) return Problem(key, "a list of 3 numbers"), def;
  return Vector3((*j)[0].get<float>(), (*j)[1].get<float>(), (*j)[2].get<float>());
}

Color FieldReader::Col(const std::string& key, Color def) const {
  const nlohmann::json* j = Get(key);
  if (!j) return def;
  if (!Numbers(*j, 3, 4)) return Problem(key, "a list of 3 or 4 numbers"), def;
  // [1, 0, 0] gets alpha 1, and [1, 0, 0, 0.5] keeps its own.
  return Color{(*j)[0].get<float>(), (*j)[1].get<float>(), (*j)[2].get<float>(),
               j->size() == 4 ? (*j)[3].get<float>() : 1.f};
}

ComponentRegistry& ComponentRegistry::Instance() {
  // Never deleted, so the registry stays usable while other static objects are destroyed at exit.
  static ComponentRegistry* r = new ComponentRegistry;
  return *r;
}

void ComponentRegistry::Register(const std::string& type, Factory factory) {
  factories_[type] = std::move(factory);
}

// The pointer leads into the map and stays valid while other types are added; registering the same
// type again overwrites the factory it points to.
const ComponentRegistry::Factory* ComponentRegistry::Find(const std::string& type) const {
  auto it = factories_.find(type);
  return it == factories_.end() ? nullptr : &it->second;
}

std::vector<std::string> ComponentRegistry::TypeNames() const {
  std::vector<std::string> out;
  for (auto& [k, v] : factories_) out.push_back(k);
  return out;
}

// Defined in line_renderer_fields.cpp and mesh_fields.cpp; the signatures and namespace here must
// match theirs or the link fails.
void register_line_renderer();
void register_mesh_components();

void register_assets_components() {
  ComponentRegistry::Instance().Register("Camera", [](const FieldReader& r) {
    auto c = std::make_unique<Camera>();
    // The new camera's own value serves as the default, so a template changes only the fields it
    // names.
    c->depth = r.Float("depth", c->depth);
    c->fieldOfView = r.Float("fieldOfView", c->fieldOfView);
    c->orthographic = r.Bool("orthographic", c->orthographic);
    c->orthographicSize = r.Float("orthographicSize", c->orthographicSize);
    c->nearClipPlane = r.Float("nearClipPlane", c->nearClipPlane);
    c->farClipPlane = r.Float("farClipPlane", c->farClipPlane);
    c->cullingMask = r.Int("cullingMask", c->cullingMask);
    c->backgroundColor = r.Col("backgroundColor", c->backgroundColor);
    return std::unique_ptr<Component>(std::move(c));
  });
  register_line_renderer();
  register_mesh_components();
}

}  // namespace engine
