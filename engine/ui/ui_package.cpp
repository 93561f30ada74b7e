/*
 * Turns JSON descriptions into trees of UI objects. AddPackage reads a description from the
 * resources or through the archive hook and keeps its component designs in a process-wide map
 * keyed by path. CreateObject picks one design and hands it to BuildComponent, which calls Build
 * for each child; Build calls BuildComponent again for kinds that hold children. The replacement
 * tables of the created item travel down that recursion, so InitUIString has to run before
 * CreateObject for texts to be replaced. JSON and design errors leave CreateObject as
 * std::runtime_error naming the package and component.
 */
#include "engine/ui/ui_package.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/core/json_number.h"
#include "engine/core/resources.h"
#include "engine/ui/display_settings.h"
#include "engine/ui/g_tree_view.h"
#include "engine/ui/g_widgets.h"
#include "engine/ui/ui_kinds.h"

namespace engine::ui {

UIPackage::UIPackage(std::string path, std::string name, nlohmann::json components)
    : path_(std::move(path)),
      name_(std::move(name)),
      components_(std::make_unique<const nlohmann::json>(std::move(components))) {}

UIPackage::~UIPackage() = default;

namespace {
// Components that use each other through "src" may not nest deeper than this.
constexpr int kMaxDepth = 32;

std::runtime_error DesignError(const std::string& pkg, const std::string& what) {
  return std::runtime_error("UI package " + pkg + ": " + what);
}

// An absent key gives {0, 0}, so callers for whom absence matters test for the key first. Anything
// but two numbers raises.
std::pair<float, float> Pair(const nlohmann::json& d, const char* key) {
  auto it = d.find(key);
  if (it == d.end()) return {0.f, 0.f};
  auto in_range = [](const nlohmann::json& v) {
    // Compared as double, since converting a value beyond float's range to float is undefined;
    // 1e39 is refused here.
    return v.is_number() && std::abs(v.get<double>()) <= std::numeric_limits<float>::max();
  };
  if (!it->is_array() || it->size() != 2 || !in_range((*it)[0]) || !in_range((*it)[1]))
    throw std::runtime_error(std::string("\"") + key + "\" is not a pair of numbers");
  return {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

// The page a controller starts on: an index among its pages.
int SelectedPage(const nlohmann::json& c, size_t pages) {
  auto it = c.find("selected");
  if (it == c.end()) return 0;
  // With 3 pages the accepted range is 0 to 2. With no pages it is 0 to -1, so a given "selected"
  // is refused and only leaving it out works.
  std::optional<int64_t> page = WholeNumberIn(*it, 0, static_cast<int64_t>(pages) - 1);
  if (!page)
    throw std::runtime_error("\"selected\" is not the index of one of the " +
                             std::to_string(pages) + " pages");
  return static_cast<int>(*page);
}
}  // namespace

UIPackageSources& UIPackageSources::Instance() {
  static auto* p = new UIPackageSources;
  return *p;
}

std::map<std::string, std::unique_ptr<UIPackage>>& UIPackage::packages() {
  // Allocated once and never deleted, so packages are not torn down by static destruction at exit.
  static auto* p = new std::map<std::string, std::unique_ptr<UIPackage>>;
  return *p;
}

UIPackage* UIPackage::AddPackage(const std::string& path) {
  // The lookup also matches names, so a path equal to the name of an added package returns that
  // package without loading anything.
  if (UIPackage* have = GetByName(path)) return have;
  static constexpr std::string_view kArchive = ".ab";
  const bool archived = path.size() > kArchive.size() &&
                        path.compare(path.size() - kArchive.size(), kArchive.size(), kArchive) == 0;
  std::string text;
  if (archived) {
    auto& read = UIPackageSources::Instance().read_archive;
    std::optional<std::string> t = read ? read(path) : std::nullopt;
    if (!t) throw std::runtime_error("UI package " + path + " not found in its archive");
    text = std::move(*t);
  } else {
    std::unique_ptr<TextAsset> asset = Resources::Load(path);
    if (!asset) throw std::runtime_error("UI package " + path + " not found in the resources");
    text = asset->text();
    Resources::Release(std::move(asset));
  }
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object())
    throw std::runtime_error("UI package " + path + " is not a valid description");
  auto comps = j.find("components");
  if (comps == j.end() || !comps->is_object())
    throw std::runtime_error("UI package " + path + " has no \"components\" object");
  // Without a slash, find_last_of gives npos and adding 1 wraps to 0, so the whole path is the
  // name. "UI/battle.ab" gives "battle.ab", then "battle"; a string "name" in the description
  // overrides both.
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (archived) name.resize(name.size() - kArchive.size());
  if (auto n = j.find("name"); n != j.end() && n->is_string()) name = n->get<std::string>();
  // The constructor is private, so std::make_unique cannot reach it. comps points into j, which is
  // not used after this move.
  auto pkg = std::unique_ptr<UIPackage>(new UIPackage(path, name, std::move(*comps)));
  UIPackage* raw = pkg.get();
  packages()[path] = std::move(pkg);
  return raw;
}

UIPackage* UIPackage::GetByName(const std::string& path_or_name) {
  auto& all = packages();
  // A path match wins over a name match. Names need not be unique: the scan runs in path order, so
  // the package with the smallest path is found.
  if (auto it = all.find(path_or_name); it != all.end()) return it->second.get();
  for (auto& [path, pkg] : all)
    if (pkg->name_ == path_or_name) return pkg.get();
  return nullptr;
}

void UIPackage::RemovePackage(const std::string& path_or_name) {
  UIPackage* pkg = GetByName(path_or_name);
  if (!pkg) throw std::runtime_error("UI package " + path_or_name + " was not added");
  packages().erase(pkg->path_);
}

void UIPackage::RemoveAllPackages() {
  packages().clear();
}

std::unique_ptr<GObject> UIPackage::CreateObject(const std::string& package,
                                                 const std::string& component) {
  UIPackage* pkg = GetByName(package);
  return pkg ? pkg->CreateObject(component) : nullptr;
}

std::unique_ptr<GObject> UIPackage::CreateObject(const std::string& component) const {
  auto it = components_->find(component);
  if (it == components_->end()) return nullptr;
  if (!it->is_object()) throw DesignError(name_, "component " + component + " is not an object");
  auto com = std::make_unique<GComponent>();
  com->set_name(component);
  // The object shares ownership of the tables, which keeps the raw pointer passed to
  // BuildComponent valid during the build.
  com->pis = GetItemStrings(component);
  if (com->pis) com->ele = com->pis->FindElement(component);
  // The JSON library's exceptions do not derive from std::runtime_error, so both kinds are caught
  // and rewrapped with the component's name.
  try {
    BuildComponent(*com, *it, 0, com->pis.get());
  } catch (const nlohmann::json::exception& e) {
    throw DesignError(name_, "component " + component + ": " + e.what());
  } catch (const std::runtime_error& e) {
    throw DesignError(name_, "component " + component + ": " + e.what());
  }
  return com;
}

namespace {
// A gear text shows its controller's page now and after each change of it.
void FollowGear(GComponent& com, GObject* child) {
  auto* gear = dynamic_cast<GGearText*>(child);
  if (!gear) return;
  // Looked up among com's own controllers, so these must be added before the gear text is.
  Controller* c = com.GetController(gear->controller);
  if (!c)
    throw std::runtime_error("gear text " + gear->name() + ": no controller " + gear->controller);
  gear->Apply(c->selectedPageId());
  // The listener belongs to the controller and can outlive the gear text, hence the weak
  // reference. c is captured raw because the listener sits in c's own onChanged.
  WeakRef<GObject> ref(gear);
  c->onChanged.Add([ref, c](EventContext&) {
    if (auto* g = dynamic_cast<GGearText*>(ref.GetLive())) g->Apply(c->selectedPageId());
  });
}
}  // namespace

void UIPackage::InitUIString() {
  if (name_.empty()) return;
  static constexpr std::string_view kSuffix = "_com";
  // The length test comes first because the subtraction below would wrap for a shorter name.
  // "language_com" passes, "language" does not.
  if (name_.size() < kSuffix.size() ||
      name_.compare(name_.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
    return;
  if (auto& load = UIStringHooks::Instance().load_package_tables) load(*this);
}

std::shared_ptr<const ItemStrings> UIPackage::GetItemStrings(const std::string& item) const {
  auto it = _itemStringDict.find(item);
  return it == _itemStringDict.end() ? nullptr : it->second;
}

// Adds a design's size, controllers, transitions and children to com without clearing what is
// there, so it can run twice on one component. Controllers come before children, since FollowGear
// needs them.
void UIPackage::BuildComponent(GComponent& com, const nlohmann::json& design, int depth,
                               const ItemStrings* pis) const {
  // The root is at depth 0, a child is one deeper and its "src" design one more. In a chain of
  // nested "src" components the 16th design is at depth 32 and still builds; the 17th, at 34,
  // raises.
  if (depth > kMaxDepth) throw std::runtime_error("components nest too deep (a \"src\" cycle?)");
  auto [w, h] = Pair(design, "size");
  // Without "size" the size is left alone, so an entry keeps the one its "src" design set.
  if (design.contains("size")) com.SetSize(w, h);
  if (auto cs = design.find("controllers"); cs != design.end()) {
    for (const auto& c : *cs) {
      auto ctrl = std::make_unique<Controller>(c.at("name").get<std::string>(),
                                               c.at("pages").get<std::vector<std::string>>());
      if (auto ids = c.find("page_ids"); ids != c.end())
        ctrl->SetPageIds(ids->get<std::vector<std::string>>());
      const int sel = SelectedPage(c, ctrl->pages().size());
      Controller* raw = com.AddController(std::move(ctrl));
      if (sel != 0) raw->SetSelectedIndex(sel);
    }
  }
  if (auto ts = design.find("transitions"); ts != design.end())
    for (const auto& t : *ts)
      com.AddTransition(
          std::make_unique<Transition>(t.at("name").get<std::string>(), t.value("duration", 0.f)));
  if (auto ch = design.find("children"); ch != design.end()) {
    if (!ch->is_array()) throw std::runtime_error("\"children\" is not a list");
    for (const auto& d : *ch) FollowGear(com, com.AddChild(Build(d, depth + 1, pis)));
  }
}

std::unique_ptr<GObject> UIPackage::Build(const nlohmann::json& d, int depth,
                                          const ItemStrings* pis) const {
  if (!d.is_object()) throw std::runtime_error("a child is not an object");
  std::string type = d.value("type", std::string("component"));
  // The element of this object, by its name in the package item it is built in.
  std::shared_ptr<const StringElement> ele =
      pis ? pis->FindElement(d.value("name", std::string())) : nullptr;
  auto text_of = [&](const nlohmann::json& from, const char* key) {
    return ReplaceWith(ele, key, from.value(key, std::string()));
  };
  // A component kind, with its own children and controllers (and those of its "src").
  auto component = [&](auto made) {
    // The shared design is applied first and the entry's own design after it, so the entry's size
    // wins and its children follow the shared ones.
    if (auto src = d.find("src"); src != d.end()) {
      auto it = components_->find(src->get<std::string>());
      if (it == components_->end())
        throw std::runtime_error("no component " + src->get<std::string>());
      // pis stays that of the item being created: texts inside a "src" design are looked up in the
      // outer item's tables, not in those stored under the design's own name.
      BuildComponent(*made, *it, depth + 1, pis);
    }
    BuildComponent(*made, d, depth, pis);
    return made;
  };
  std::unique_ptr<GObject> obj;
  if (type == "component") {
    obj = component(std::make_unique<GComponent>());
  } else if (type == "button") {
    auto b = component(std::make_unique<GButton>());
    b->title = text_of(d, "title");
    b->selectedTitle = text_of(d, "selectedTitle");
    b->selected = d.value("selected", false);
    obj = std::move(b);
  } else if (type == "label") {
    auto l = component(std::make_unique<GLabel>());
    l->title = text_of(d, "title");
    l->prompt = text_of(d, "prompt");
    obj = std::move(l);
  } else if (type == "combo") {
    auto c = component(std::make_unique<GComboBox>());
    c->title = text_of(d, "title");
    const auto items = d.value("items", std::vector<std::string>());
    // Replacements are keyed by position: the second item is looked up under "title_1".
    for (size_t i = 0; i < items.size(); ++i)
      c->items.push_back(ReplaceWith(ele, "title_" + std::to_string(i), items[i]));
    c->selectedIndex = d.value("selected", items.empty() ? -1 : 0);
    obj = std::move(c);
  } else if (type == "list") {
    auto l = component(std::make_unique<GList>());
    l->defaultItem = d.value("default_item", std::string());
    if (auto items = d.find("items"); items != d.end()) {
      if (!items->is_array()) throw std::runtime_error("\"items\" is not a list");
      for (size_t i = 0; i < items->size(); ++i) {
        const nlohmann::json& item = (*items)[i];
        auto b = std::make_unique<GButton>();
        b->set_name(item.value("name", std::string()));
        // The list's element supplies the item titles, by position as in a combo; selectedTitle
        // stays as packaged.
        b->title =
            ReplaceWith(ele, "title_" + std::to_string(i), item.value("title", std::string()));
        b->selectedTitle = item.value("selectedTitle", std::string());
        l->AddChild(std::move(b));
      }
    }
    obj = std::move(l);
  } else if (type == "tree") {
    obj = component(std::make_unique<GTreeView>());
  } else if (type == "input") {
    auto in = std::make_unique<GTextInput>();
    in->SetText(d.value("text", std::string()));
    in->promptText = text_of(d, "prompt");
    obj = std::move(in);
  } else if (type == "text" && d.contains("gear_text")) {
    // {"controller": "c1", "default": "x", "pages": {"<page id>": "y"}}
    const nlohmann::json& g = d.at("gear_text");
    auto gear = std::make_unique<GGearText>();
    gear->controller = g.at("controller").get<std::string>();
    gear->default_text = ReplaceWith(ele, "gearText_default", g.value("default", std::string()));
    // A named copy, because items() only refers to its object and a temporary would be gone before
    // the loop body runs.
    const nlohmann::json pages = g.value("pages", nlohmann::json::object());
    for (const auto& [id, text] : pages.items())
      gear->page_texts[id] = ReplaceWith(ele, "gearText_page_" + id, text.get<std::string>());
    obj = std::move(gear);
  } else if (type == "text") {
    auto text = std::make_unique<GTextField>();
    text->SetText(text_of(d, "text"));
    obj = std::move(text);
  } else if (type == "image" || type == "graph") {
    obj = std::make_unique<GObject>();
    obj->fillsRect = true;
  } else if (!(obj = BuildKind(type, d))) {
    throw std::runtime_error("unknown object type \"" + type + "\"");
  }
  ApplyDisplaySettings(*obj, type);
  obj->set_name(d.value("name", std::string()));
  obj->brother_name = d.value("brother_name", std::string());
  auto [x, y] = Pair(d, "xy");
  obj->SetPosition(x, y);
  if (d.contains("size")) {
    auto [w, h] = Pair(d, "size");
    obj->SetSize(w, h);
  }
  if (auto c = d.find("color"); c != d.end()) {
    const auto v = c->get<std::vector<float>>();
    if (v.size() != 3 && v.size() != 4) throw std::runtime_error("\"color\" is not [r, g, b(, a)]");
    obj->color = Color{v[0], v[1], v[2], v.size() == 4 ? v[3] : 1.f};
  }
  // The default is the object's current size, so an absent key changes nothing.
  obj->fontSize = d.value("fontSize", obj->fontSize);
  obj->set_visible(d.value("visible", true));
  obj->set_touchable(d.value("touchable", true));
  // Moved last: text_of and the branches above read ele, which is null after the move.
  obj->ele = std::move(ele);
  return obj;
}

}  // namespace engine::ui
