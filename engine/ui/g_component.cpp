/*
 * Implements page switching for controllers and the ownership, lookup and hit testing of a
 * component's children. A component owns its children, controllers and transitions through
 * unique_ptr and hands out raw pointers, which last only as long as the owner keeps the object.
 * Adding a child or controller sets its parent link, which a controller later uses to report page
 * changes. Child order serves both drawing and hit testing: the last child is on top.
 */
#include "engine/ui/g_component.h"

#include <algorithm>
#include <stdexcept>

namespace engine::ui {

void Controller::SetSelectedIndex(int index) {
  if (index < 0 || index >= pageCount())
    throw std::out_of_range("Controller " + name_ + ": no page " + std::to_string(index) +
                            " (it has " + std::to_string(pageCount()) + ")");
  // Selecting the current page fires nothing, so a listener that sets the same page again does not
  // start a loop.
  if (index == selected_) return;
  // Stored before the listeners run, so they already read the new page. The controller's own
  // listeners come first, then the host hook through the parent.
  selected_ = index;
  EventContext ctx{"onChanged", parent_, parent_};
  onChanged.Call(ctx);
  if (parent_) parent_->NotifyEvent("onChanged");
}

const std::string& Controller::selectedPage() const {
  static const std::string none;
  // A controller without pages still has selected_ at 0, so the range check is what keeps it from
  // reading an empty vector.
  return selected_ < pageCount() ? pages_[selected_] : none;
}

std::vector<std::string> Controller::DefaultIds(size_t n) {
  std::vector<std::string> ids;
  for (size_t i = 0; i < n; ++i) ids.push_back(std::to_string(i));
  return ids;
}

void Controller::SetPageIds(std::vector<std::string> ids) {
  // selectedPageId indexes page_ids_ after checking against the page count only, so both lists
  // must stay the same length.
  if (ids.size() != pages_.size())
    throw std::invalid_argument("Controller " + name_ + ": " + std::to_string(ids.size()) +
                                " page ids for " + std::to_string(pages_.size()) + " pages");
  page_ids_ = std::move(ids);
}

const std::string& Controller::selectedPageId() const {
  static const std::string none;
  return selected_ < pageCount() ? page_ids_[selected_] : none;
}

Transition* GComponent::AddTransition(std::unique_ptr<Transition> t) {
  transitions_.push_back(std::move(t));
  return transitions_.back().get();
}

Transition* GComponent::GetTransition(const std::string& name) const {
  for (const auto& t : transitions_)
    if (t->name() == name) return t.get();
  return nullptr;
}

GObject* GComponent::AddChild(std::unique_ptr<GObject> child) {
  if (!child) return nullptr;
  // Taken before the move below, which leaves child null.
  GObject* raw = child.get();
  child->parent_ = this;
  children_.push_back(std::move(child));
  return raw;
}

std::unique_ptr<GObject> GComponent::RemoveChild(GObject* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  // Ownership leaves the slot before the erase; erasing first would destroy the child instead of
  // returning it.
  std::unique_ptr<GObject> out = std::move(*it);
  children_.erase(it);
  out->parent_ = nullptr;
  return out;
}

void GComponent::RemoveChildren() {
  // Moved out first: a child's destruction must not see a half-emptied list.
  std::vector<std::unique_ptr<GObject>> gone = std::move(children_);
  children_.clear();
}

GObject* GComponent::GetChildAt(int index) const {
  if (index < 0 || index >= numChildren()) return nullptr;
  return children_[index].get();
}

GObject* GComponent::GetChild(const std::string& name) const {
  for (const auto& c : children_)
    if (c->name() == name) return c.get();
  return nullptr;
}

GObject* GComponent::GetChildByPath(const std::string& path) const {
  const GComponent* at = this;
  GObject* found = nullptr;
  size_t start = 0;
  while (true) {
    size_t dot = path.find('.', start);
    // Null here means the previous name was found but is not a component, so the rest of the path
    // cannot be looked up in it.
    if (!at) return nullptr;
    // For "a.b" the first round takes "a" and moves start to 2; the second finds no dot, and npos
    // as the length takes the rest, "b".
    found = at->GetChild(path.substr(start, dot == std::string::npos ? dot : dot - start));
    if (!found || dot == std::string::npos) return found;
    at = found->asCom();
    start = dot + 1;
  }
}

int GComponent::GetChildIndex(const GObject* child) const {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == child) return static_cast<int>(i);
  return -1;
}

Controller* GComponent::AddController(std::unique_ptr<Controller> c) {
  // c must not be null, as it is used without a check.
  c->parent_ = this;
  controllers_.push_back(std::move(c));
  return controllers_.back().get();
}

Controller* GComponent::GetController(const std::string& name) const {
  for (const auto& c : controllers_)
    if (c->name() == name) return c.get();
  return nullptr;
}

namespace {
bool Inside(const GObject& o, Vector2 p) {
  // The right and bottom edges are outside: a width of 100 accepts x = 0 but not 100, so touching
  // neighbours never both claim a point. An object of zero size is never hit.
  return p.x >= 0 && p.y >= 0 && p.x < o.width() && p.y < o.height();
}
}  // namespace

GObject* GComponent::HitTest(Vector2 local) {
  if (!visible() || !touchable()) return nullptr;
  // Children first, topmost (last drawn) first; a container's own size does not clip them.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    GObject& c = **it;
    if (!c.visible() || !c.touchable()) continue;
    // Moves the point into the child's space: (30, 30) becomes (10, 20) for a child at (20, 10).
    Vector2 p = local - Vector2(c.x(), c.y());
    if (GComponent* com = c.asCom()) {
      if (GObject* hit = com->HitTest(p)) return hit;
    } else if (Inside(c, p)) {
      return &c;
    }
  }
  return Inside(*this, local) ? this : nullptr;
}

}  // namespace engine::ui
