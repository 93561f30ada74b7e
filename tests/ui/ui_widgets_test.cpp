// Widget kinds as scripts use them: titles and selected titles, combo items, and a list that
// makes its items from the package and renders each through a script callback.
#include <gtest/gtest.h>

#include "engine/ui/ui_package.h"
#include "tests/script/python_fixture.h"

namespace gctest {
namespace {

class UIWidgetsTest : public PythonFixture {
 protected:
  void SetUp() override {
    PythonFixture::SetUp();
    app.Write("resources/UI/lists.json", R"({"name": "lists", "components": {
      "main": {"transitions": [{"name": "show", "duration": 0.5}], "children": [
        {"type": "list", "name": "rows", "default_item": "lists/row"},
        {"type": "tree", "name": "tree"},
        {"type": "button", "name": "ok", "title": "OK", "selectedTitle": "Done"},
        {"type": "combo", "name": "pick", "items": ["a", "b"], "selected": 1}]},
      "row": {"children": [{"type": "text", "name": "label", "text": ""}]},
      "wide": {"children": [{"type": "text", "name": "label", "text": "wide"}]}}})");
    StartPython();
    Run(R"(
Host.UIPackage.AddPackage('UI/lists')
main = Host.UIPackage.CreateObject('lists', 'main')
rows = main.GetChild('rows')
)");
  }
  void TearDown() override {
    Run("main.Dispose()");
    engine::ui::UIPackage::RemoveAllPackages();
    PythonFixture::TearDown();
  }
};

TEST_F(UIWidgetsTest, ListItemsAreMadeFromThePackageAndRenderedInOrder) {
  Run(R"(
seen = []
def render(i, item):
    seen.append((i, item.name))
    item.GetChild('label').text = 'row %d' % i
rows.itemRenderer = render
rows.numItems = 3
texts = [rows.GetChildAt(i).GetChild('label').text for i in range(3)]
rows.numItems = 1
)");
  EXPECT_EQ(Eval<int>("len(seen)"), 4);
  EXPECT_EQ(Eval<std::vector<std::string>>("texts"),
            (std::vector<std::string>{"row 0", "row 1", "row 2"}));
  EXPECT_EQ(Eval<int>("rows.numItems"), 1);
  EXPECT_EQ(Eval<std::string>("seen[3][1]"), "row");
  EXPECT_TRUE(Eval<bool>("rows.itemRenderer"));
  Run("rows.itemRenderer = None");
  EXPECT_FALSE(Eval<bool>("rows.itemRenderer"));
  // A provider picks each new item's component; an empty answer keeps the default item.
  Run(R"(
rows.itemProvider = lambda i: 'lists/wide' if i % 2 else ''
rows.numItems = 4
names = [rows.GetChildAt(i).GetChild('label').text for i in range(4)]
)");
  EXPECT_EQ(Eval<std::vector<std::string>>("names"),
            (std::vector<std::string>{"row 0", "wide", "", "wide"}));
}

TEST_F(UIWidgetsTest, ButtonsShowTheirSelectedTitleAndCombosTheirItems) {
  Run(R"(
ok = main.GetChild('ok')
before = ok.shownTitle
ok.selected = True
after = ok.shownTitle
pick = main.GetChild('pick')
)");
  EXPECT_EQ(Eval<std::string>("before"), "OK");
  EXPECT_EQ(Eval<std::string>("after"), "Done");
  EXPECT_EQ(Eval<std::vector<std::string>>("pick.items"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Eval<int>("pick.selectedIndex"), 1);
  // A kind without the property says so.
  Run(R"(
try:
    pick.selectedTitle
    refused = False
except TypeError:
    refused = True
)");
  EXPECT_TRUE(Eval<bool>("refused"));
}

// 16 ms frames on the manual clock: a half-second play completes after 31 or 32 frames (the
// toolkit's pump starts with the frame after the first play), once; a play stopped or
// restarted before its end never calls the earlier callback.
TEST_F(UIWidgetsTest, TransitionsCallBackOnceWhenTheirPlayCompletes) {
  Run(R"(
ends = []
show = main.GetTransition('show')
missing = main.GetTransition('hide')
show.Play(lambda: ends.append('stopped'))
show.Stop()
show.Play(lambda: ends.append('first'))
show.Play(lambda: ends.append('second'))
)");
  EXPECT_TRUE(Eval<bool>("missing is None"));
  Frames(30);
  EXPECT_EQ(Eval<int>("len(ends)"), 0);
  EXPECT_TRUE(Eval<bool>("show.playing"));
  Frames(3);
  EXPECT_EQ(Eval<std::vector<std::string>>("ends"), std::vector<std::string>{"second"});
  EXPECT_FALSE(Eval<bool>("show.playing"));
  Frames(40);
  EXPECT_EQ(Eval<int>("len(ends)"), 1);
}

// Cells exist for visible nodes only: a folder's children get theirs when it opens, after
// the will-expand call, and lose them when it closes.
TEST_F(UIWidgetsTest, TreeViewsMakeAndFillCellsForTheVisibleNodes) {
  Run(R"(
tree = main.GetChild('tree')
log = []
def create(node):
    log.append('create ' + node.text)
    return Host.UIPackage.CreateObject('lists', 'row')
def render(node, cell):
    cell.GetChild('label').text = node.text
tree.treeNodeCreateCell = create
tree.treeNodeRender = render
tree.treeNodeWillExpand = lambda node, expand: log.append('%s %s' % (node.text, expand))
root = tree.rootNode
maps = root.AddChild('maps', True)
maps.AddChild('north')
root.AddChild('notes')
tree.Refresh()
before = tree.numChildren
tree.SetExpanded(maps, True)
texts = [tree.GetChildAt(i).GetChild('label').text for i in range(tree.numChildren)]
north_cell = maps.children[0].cell is not None
tree.SetExpanded(maps, False)
)");
  EXPECT_EQ(Eval<int>("before"), 2);
  EXPECT_EQ(Eval<std::vector<std::string>>("texts"),
            (std::vector<std::string>{"maps", "north", "notes"}));
  EXPECT_TRUE(Eval<bool>("north_cell"));
  EXPECT_TRUE(Eval<bool>("maps.children[0].cell is None"));
  EXPECT_EQ(Eval<std::vector<std::string>>("log"),
            (std::vector<std::string>{"create maps", "create notes", "maps True", "create maps",
                                      "create north", "create notes", "maps False", "create maps",
                                      "create notes"}));
}

}  // namespace
}  // namespace gctest
