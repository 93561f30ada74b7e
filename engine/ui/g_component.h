// UI containers: children owned in drawing order and found by name or "."-path, and the
// controllers whose selected page switches the look of a component.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/g_object.h"
#include "engine/ui/transition.h"

namespace engine::ui {

class Controller {
 public:
  Controller(std::string name, std::vector<std::string> pages)
      : name_(std::move(name)), pages_(std::move(pages)) {}
  const std::string& name() const { return name_; }
  int pageCount() const { return static_cast<int>(pages_.size()); }
  const std::vector<std::string>& pages() const { return pages_; }
  int selectedIndex() const { return selected_; }
  // Raises std::out_of_range for an index outside the pages; fires onChanged on a change.
  void SetSelectedIndex(int index);
  const std::string& selectedPage() const;
  // Each page's id (its index in decimal unless the design names ids).
  const std::vector<std::string>& pageIds() const { return page_ids_; }
  void SetPageIds(std::vector<std::string> ids);
  const std::string& selectedPageId() const;
  GComponent* parent() const { return parent_; }

  EventListener onChanged;

 private:
  friend class GComponent;
  std::string name_;
  std::vector<std::string> pages_;
  std::vector<std::string> page_ids_ = DefaultIds(pages_.size());
  int selected_ = 0;
  static std::vector<std::string> DefaultIds(size_t n);
  GComponent* parent_ = nullptr;
};

class GComponent : public GObject {
 public:
  // Takes the child and draws it above the others; a child of another component moves.
  GObject* AddChild(std::unique_ptr<GObject> child);
  // Gives the child back to the caller (dropping it disposes it); null when not a child.
  std::unique_ptr<GObject> RemoveChild(GObject* child);
  void RemoveChildren();
  int numChildren() const { return static_cast<int>(children_.size()); }
  GObject* GetChildAt(int index) const;
  // The first direct child with that name, or null.
  GObject* GetChild(const std::string& name) const;
  // Children's names joined by ".", each looked up in the component before it.
  GObject* GetChildByPath(const std::string& path) const;
  int GetChildIndex(const GObject* child) const;

  Controller* AddController(std::unique_ptr<Controller> c);
  Controller* GetController(const std::string& name) const;
  const std::vector<std::unique_ptr<Controller>>& controllers() const { return controllers_; }

  Transition* AddTransition(std::unique_ptr<Transition> t);
  // The transition of that name, or null.
  Transition* GetTransition(const std::string& name) const;

  // The topmost visible, touchable object under a point of this component's space (a
  // component itself when none of its children is hit); null outside.
  GObject* HitTest(Vector2 local);

 private:
  std::vector<std::unique_ptr<GObject>> children_;
  std::vector<std::unique_ptr<Controller>> controllers_;
  std::vector<std::unique_ptr<Transition>> transitions_;
};

}  // namespace engine::ui
