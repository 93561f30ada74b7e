/*
 * Handles object trees in two stages of different strictness. Validation walks the JSON and raises
 * ArchiveError on a wrong shape or size. Building relies on that shape and creates objects depth
 * first; bad fields and components are logged, and the work goes on with defaults or without the
 * component. References met on the way are collected in one list and resolved from the root at the
 * end.
 */
#include "engine/assets/object_tree.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/assets/archive_reader.h"
#include "engine/assets/component_registry.h"
#include "engine/core/log.h"

namespace engine {

namespace {

// nodes is passed by reference through the whole walk, so it counts the tree and not one branch.
// The depth test runs before the descent into the children, which bounds the recursion. The root
// has depth 0, and a node at exactly kMaxDepth still passes.
void ValidateNode(const nlohmann::json& node, int depth, int& nodes) {
  if (!node.is_object()) throw ArchiveError("a scene object is not a JSON object");
  if (depth > ObjectTree::kMaxDepth) throw ArchiveError("scene objects are nested too deeply");
  if (++nodes > ObjectTree::kMaxNodes) throw ArchiveError("too many scene objects");
  auto comps = node.find("components");
  if (comps != node.end()) {
    if (!comps->is_array()) throw ArchiveError("'components' is not a list");
    for (const auto& c : *comps)
      if (!c.is_object()) throw ArchiveError("a component is not a JSON object");
  }
  auto children = node.find("children");
  if (children != node.end()) {
    if (!children->is_array()) throw ArchiveError("'children' is not a list");
    for (const auto& ch : *children) ValidateNode(ch, depth + 1, nodes);
  }
}

void Warn(const std::string& label, const std::string& node, const std::string& what) {
  LogError("Asset '" + label + "', object '" + node + "': " + what + ".");
}

using RefList = std::vector<ObjectRefRequest>;

// A component without a type name or with an unregistered type is logged and skipped, and the ones
// after it are still made.
void AddComponents(const nlohmann::json& node, GameObject& go, const std::string& label,
                   RefList& refs) {
  auto comps = node.find("components");
  if (comps == node.end()) return;
  for (const auto& c : *comps) {
    auto type = c.find("type");
    if (type == c.end() || !type->is_string()) {
      Warn(label, go.name(), "a component has no type name");
      continue;
    }
    const std::string& tn = type->get_ref<const std::string&>();
    const ComponentRegistry::Factory* f = ComponentRegistry::Instance().Find(tn);
    if (!f) {
      Warn(label, go.name(), "unknown component type '" + tn + "'");
      continue;
    }
    auto fields = c.find("fields");
    const nlohmann::json* fj = fields == c.end() ? nullptr : &*fields;
    std::vector<std::string> problems;
    if (fj && !fj->is_object()) {
      problems.push_back("'fields' is not an object");
      // The factory still runs, with no fields to read, so the component is made with its
      // defaults.
      fj = nullptr;
    }
    // An exception from one factory costs only that component; it joins the problems noted before
    // it, and all are logged below.
    try {
      std::unique_ptr<Component> comp = (*f)(FieldReader(fj, &problems, &refs));
      if (comp) go.Attach(std::move(comp));
    } catch (const std::exception& e) {
      problems.push_back(std::string("cannot be made: ") + e.what());
    }
    for (const std::string& p : problems) Warn(label, go.name(), "component '" + tn + "' " + p);
  }
}

GameObject* BuildNode(const nlohmann::json& node, Scene& scene, GameObject* parent,
                      const std::string& label, const std::string& suffix, RefList& refs) {
  std::vector<std::string> problems;
  FieldReader r(&node, &problems);
  std::string name = r.String("name", "GameObject") + suffix;
  GameObject* go = SceneManager::Instance().CreateGameObjectIn(scene, name);
  if (parent) go->transform().SetParent(&parent->transform(), false);
  go->SetActive(r.Bool("active", true));
  go->set_layer(r.Int("layer", 0));
  Transform& t = go->transform();
  // Written after parenting, so the node's local values, or the defaults, have the last word over
  // whatever SetParent left in the transform.
  t.SetLocalPosition(r.Vec3("position", Vector3(0)));
  t.SetLocalEulerAngles(r.Vec3("rotation", Vector3(0)));
  t.SetLocalScale(r.Vec3("scale", Vector3(1)));
  for (const std::string& p : problems) Warn(label, name, p);
  // The children do not exist yet at this point, so a component cannot look them up in its factory
  // and has to go through refs.
  AddComponents(node, *go, label, refs);
  auto children = node.find("children");
  // Only the root's name takes the suffix. Reference paths start below the root, so they read the
  // same in every copy.
  if (children != node.end())
    for (const auto& ch : *children) BuildNode(ch, scene, go, label, "", refs);
  return go;
}

}  // namespace

void ObjectTree::Validate(const nlohmann::json& node) {
  int nodes = 0;
  ValidateNode(node, 0, nodes);
}

void ObjectTree::ValidateScene(const nlohmann::json& scene) {
  if (!scene.is_object()) throw ArchiveError("a scene is not a JSON object");
  auto roots = scene.find("roots");
  if (roots == scene.end() || !roots->is_array()) throw ArchiveError("a scene has no 'roots' list");
  int nodes = 0;
  // The count runs on over all roots, making kMaxNodes a limit for the whole scene, while depth
  // starts at 0 again for each root.
  for (const auto& r : *roots) ValidateNode(r, 0, nodes);
}

// The node must have passed Validate, or be a root of a scene that passed ValidateScene.
GameObject* ObjectTree::Build(const nlohmann::json& node, Scene& scene, GameObject* parent,
                              const std::string& label, const std::string& root_suffix) {
  RefList refs;
  GameObject* root = BuildNode(node, scene, parent, label, root_suffix, refs);
  for (ObjectRefRequest& r : refs) {
    // "a/b" starts at the root's child a, with the root's own name left out; an empty path is the
    // root itself.
    Transform* t = r.path.empty() ? &root->transform() : root->transform().Find(r.path);
    if (!t) Warn(label, root->name(), "field '" + r.key + "' names no object '" + r.path + "'");
    // Runs even when the lookup failed, so every bind callback must accept null.
    r.bind(t ? &t->gameObject() : nullptr);
  }
  return root;
}

}  // namespace engine
