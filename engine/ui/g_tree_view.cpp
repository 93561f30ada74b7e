/*
 * Builds the rows of a tree view by walking its nodes depth first. Refresh throws away all cells
 * and makes new ones, so cell pointers must not be kept across it; SetExpanded refreshes after
 * each real change.
 */
#include "engine/ui/g_tree_view.h"

namespace engine::ui {

GTreeNode* GTreeNode::AddChild(std::unique_ptr<GTreeNode> node) {
  node->parent_ = this;
  children_.push_back(std::move(node));
  return children_.back().get();
}

void GTreeView::SetExpanded(GTreeNode& node, bool expand) {
  if (!node.isFolder || node.expanded == expand) return;
  if (auto will = treeNodeWillExpand) will(&node, expand);
  node.expanded = expand;
  Refresh();
}

namespace {
void ClearCells(GTreeNode& node) {
  // Visits collapsed branches too, since RemoveChildren has just destroyed any cells these
  // pointers named.
  node.cell = nullptr;
  for (const auto& c : node.children()) ClearCells(*c);
}
}  // namespace

void GTreeView::Refresh() {
  RemoveChildren();
  ClearCells(root_);
  for (const auto& c : root_.children()) AddVisible(*c);
}

void GTreeView::AddVisible(GTreeNode& node) {
  std::unique_ptr<GObject> cell;
  // Calls a copy, so the callback may replace itself.
  if (auto create = treeNodeCreateCell) cell = create(&node);
  if (!cell) cell = std::make_unique<GComponent>();
  node.cell = AddChild(std::move(cell));
  if (auto render = treeNodeRender) render(&node, node.cell);
  if (node.isFolder && node.expanded)
    for (const auto& c : node.children()) AddVisible(*c);
}

}  // namespace engine::ui
