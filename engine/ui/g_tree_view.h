// A tree view: nodes with texts, folders that expand and collapse, and one cell per visible
// node, made and filled through the view's callbacks each time the view refreshes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/g_component.h"

namespace engine::ui {

class GTreeNode : public engine::Object {
 public:
  explicit GTreeNode(std::string text = {}, bool is_folder = false)
      : text(std::move(text)), isFolder(is_folder) {}
  GTreeNode* AddChild(std::unique_ptr<GTreeNode> node);
  const std::vector<std::unique_ptr<GTreeNode>>& children() const { return children_; }
  GTreeNode* parent() const { return parent_; }

  std::string text;
  bool isFolder;
  bool expanded = false;
  // The node's cell while the node is visible, else null.
  GObject* cell = nullptr;

 private:
  std::vector<std::unique_ptr<GTreeNode>> children_;
  GTreeNode* parent_ = nullptr;
};

class GTreeView : public GComponent {
 public:
  GTreeNode& rootNode() { return root_; }
  // Expands or collapses a folder (telling treeNodeWillExpand first), then refreshes.
  void SetExpanded(GTreeNode& node, bool expand);
  // Makes the cells of the visible nodes again, in tree order: each from treeNodeCreateCell
  // (a plain component when it gives none), filled by treeNodeRender.
  void Refresh();

  std::function<std::unique_ptr<GObject>(GTreeNode* node)> treeNodeCreateCell;
  std::function<void(GTreeNode* node, GObject* cell)> treeNodeRender;
  std::function<void(GTreeNode* node, bool expand)> treeNodeWillExpand;

 private:
  void AddVisible(GTreeNode& node);
  GTreeNode root_{"", true};
};

}  // namespace engine::ui
