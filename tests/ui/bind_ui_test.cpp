// Scripts building UI from packages, handling clicks with event contexts, and GCHelp's UI
// hooks reporting to script callables.
#include <gtest/gtest.h>

#include "engine/ui/ui_package.h"
#include "engine/ui/ui_root.h"
#include "host/script/delegate_bridge.h"
#include "tests/script/python_fixture.h"
#include "tests/support/modules_fixture.h"

namespace gctest {
namespace {

using engine::ui::UIRoot;

// A shop window whose list holds an item with a button, and a coin counter with a tab
// controller.
const char* kShopPackage = R"({
  "name": "shop",
  "components": {"shop_window": {
    "size": [400, 300],
    "controllers": [{"name": "tab", "pages": ["buy", "sell"]}],
    "children": [
      {"type": "component", "name": "LIST", "xy": [10, 10], "size": [300, 200], "children": [
        {"type": "component", "name": "ITEM", "xy": [0, 0], "size": [300, 50], "children": [
          {"type": "image", "name": "BUTTON", "xy": [20, 10], "size": [60, 30]}]}]},
      {"type": "text", "name": "coins", "xy": [0, 250], "size": [100, 20], "text": "0"}]}}})";

class BindUITest : public PythonFixture {
 protected:
  void SetUp() override {
    PythonFixture::SetUp();
    app.Write("resources/UI/shop.json", kShopPackage);
    RegisterTestModules();
    StartPython();
    UIRoot::Instance().SetStageOn(true);
    // Builds the shop window under the root; BUTTON sits at root (30, 20) to (90, 50).
    Run(R"(
R = Host.GRoot
name = Host.UIPackage.AddPackage('UI/shop')
win = Host.UIPackage.CreateObject('shop', 'shop_window')
win.brother_name = 'SHOP'
R.inst.AddChild(win)
button = win.GetChildByPath('LIST.ITEM.BUTTON')
)");
  }
  void TearDown() override {
    UIRoot::Instance().Reset();
    engine::ui::UIPackage::RemoveAllPackages();
    PythonFixture::TearDown();
  }
  // A click as a touch lands: at a screen point (origin bottom left), on a 1280x720 screen.
  void ClickAt(float root_x, float root_y) {
    UIRoot& root = UIRoot::Instance();
    ASSERT_TRUE(root.ClickAtScreen(engine::Vector2(root_x, root.height() - root_y)));
  }
  void ExpectNoLeak() {
    Tick(3);
    EXPECT_EQ(Count(Log(), "memory leak"), 0u) << Log();
  }
};

TEST_F(BindUITest, ClickHandlersReceiveTheContextAndBubbleToParents) {
  Run(R"(
seen = []
def on_button(ec):
    seen.append(('button', ec.type, ec.sender == button, ec.initiator.name))
def on_window(ec):
    seen.append(('window', ec.sender.name, ec.initiator == button))
    ec.StopPropagation()
root_hits = []
kept = []
button.onClick.Add(on_button)
button.onClick.Add(lambda ec: kept.append(ec))
win.onClick.Set(on_window)
R.inst.onClick.Add(Host.EventCallback0(lambda: root_hits.append(1)))
)");
  ClickAt(50, 30);
  EXPECT_TRUE(Eval<bool>(
      "seen == [('button', 'onClick', True, 'BUTTON'), ('window', 'shop_window', True)]"))
      << Eval<std::string>("repr(seen)");
  // The window stopped the event: the root's handler without arguments is not reached.
  EXPECT_TRUE(Eval<bool>("root_hits == []"));
  // A context kept past its event raises instead of reaching the finished event.
  Run(R"(
try:
    kept[0].sender
    late = 'no error'
except ReferenceError:
    late = 'ReferenceError'
)");
  EXPECT_EQ(Eval<std::string>("late"), "ReferenceError");

  // Without the stop, the root's callback without arguments runs; a removed one does not.
  Run(R"(
win.onClick.Remove(on_window)
button.onClick.Remove(on_button)
)");
  ClickAt(50, 30);
  EXPECT_TRUE(Eval<bool>("len(seen) == 2 and root_hits == [1]"));
  EXPECT_EQ(Eval<int>("len(button.onClick)"), 1);
  // A handler may dispose the window it listens on and still read the context.
  Run(R"(
gone = []
def close(ec):
    win.Dispose()
    gone.append((ec.sender.isDisposed, ec.initiator.isDisposed))
win.onClick.Set(close)
)");
  ClickAt(50, 30);
  EXPECT_TRUE(Eval<bool>("gone == [(True, True)] and win.isDisposed"));
  Run("kept.clear()");

  Run("R.inst.onClick.Clear()");
  ExpectNoLeak();
}

TEST_F(BindUITest, ScriptsReachObjectsTextsControllersAndSlots) {
  Run(R"(
coins = win.GetChild('coins')
coins.text = '120'
tab = win.GetController('tab')
changes = []
tab.onChanged.Add(lambda ec: changes.append((ec.type, ec.sender.name, tab.selectedPage)))
tab.selectedPage = 'sell'
tab.selectedIndex = 1
item = win.GetChildByPath('LIST.ITEM')
item.long_slots = [2**40, -3, 7]
spare = Host.UIPackage.CreateObject('shop', 'shop_window')
spare.name = 'spare'
item.AddChild(spare)
moved = win.GetChild('LIST').GetChild('ITEM').GetChild('spare') == spare
win.GetChild('LIST').RemoveChild(item)
errors = []
for call in (lambda: coins.AddChild(spare), lambda: spare.AddChild(R.inst),
             lambda: spare.AddChild(item),
             lambda: setattr(tab, 'selectedIndex', 5), lambda: setattr(tab, 'selectedPage', 'x'),
             lambda: Host.UIPackage.RemovePackage('absent')):
    try:
        call()
        errors.append(None)
    except Exception as e:
        errors.append(type(e).__name__)
)");
  EXPECT_EQ(UIRoot::Instance().GetChildAt(0)->asCom()->GetChild("coins")->asTextField()->text(),
            "120");
  EXPECT_TRUE(Eval<bool>("changes == [('onChanged', 'shop_window', 'sell')]"))
      << Eval<std::string>("repr(changes)");
  EXPECT_TRUE(Eval<bool>("item.long_slots == [2**40, -3, 7] and moved"));
  EXPECT_TRUE(Eval<bool>("item.parent is None and spare.parent == item"));
  EXPECT_TRUE(
      Eval<bool>("errors == ['TypeError', 'ValueError', 'ValueError', 'IndexError', "
                 "'ValueError', 'RuntimeError']"))
      << Eval<std::string>("repr(errors)");
  EXPECT_TRUE(Eval<bool>("Host.UIPackage.CreateObject('shop', 'absent') is None"));
  // Disposing the removed item drops its child and the controller's script callback.
  Run("item.Dispose()\nspare_gone = spare.isDisposed\ntab.onChanged.Clear()");
  EXPECT_TRUE(Eval<bool>("spare_gone"));
  ExpectNoLeak();
}

TEST_F(BindUITest, GCHelpReportsWindowClicksCodedItemsAndUIEvents) {
  Run(R"(
H = Host.GCHelp.Instance
groot, coded, events = [], [], []
H.click_groot_child_call = groot.append
H.click_coding_item_call = lambda a, b, c: coded.append((a, b, c))
H.operate_ui_call = lambda path, kind: events.append((path, kind))
H.InitClickRoot()
H.AddClickGrootCnt()
item = win.GetChildByPath('LIST.ITEM')
H.SetCodingItemCallback(item, 9, 2**33, -1)
H.AddUIEvent('onClick')
ok = H.HasUIEventType('onClick') and not H.HasUIEventType('onDrop')
)");
  ClickAt(50, 30);
  EXPECT_TRUE(Eval<bool>("ok and groot == ['SHOP']")) << Eval<std::string>("repr(groot)");
  EXPECT_TRUE(Eval<bool>("coded == [(9, 2**33, -1)]"));
  EXPECT_TRUE(Eval<bool>("events == [('LIST|ITEM|BUTTON', 'onClick')]"))
      << Eval<std::string>("repr(events)");
  // Reported by the script itself; with the counter back at 0 clicks are not reported.
  Run(R"(
item.NotifyEvent('onClick')
H.OnUIEvent(item, 'onClick')
H.ReleaseClickGrootCnt()
)");
  ClickAt(50, 30);
  EXPECT_TRUE(Eval<bool>(
      "events[1:] == [('LIST|ITEM', 'onClick')] * 2 + [('LIST|ITEM|BUTTON', 'onClick')]"))
      << Eval<std::string>("repr(events)");
  EXPECT_TRUE(Eval<bool>("groot == ['SHOP'] and len(coded) == 2"));
  Run(R"(
H.click_groot_child_call = None
H.click_coding_item_call = None
H.operate_ui_call = None
)");
  ExpectNoLeak();
}

TEST_F(BindUITest, HostHandlersReplacingScriptOnesReleaseThem) {
  // InitClickRoot and SetCodingItemCallback set the toolkit's own handlers; disposing a
  // window drops its listeners. The script handlers dropped so are released: nothing else
  // holds them afterwards, and no leak is reported.
  Run(R"(
import weakref, gc
class Handler:
    def __call__(self, ec):
        pass
handlers = [Handler() for _ in range(3)]
refs = [weakref.ref(h) for h in handlers]
item = win.GetChildByPath('LIST.ITEM')
R.inst.onClick.Add(handlers[0])
item.onClick.Add(handlers[1])
win.GetChild('LIST').onClick.Add(handlers[2])
handlers = None
alive_before = [r() is not None for r in refs]
Host.GCHelp.Instance.InitClickRoot()
Host.GCHelp.Instance.SetCodingItemCallback(item, 1, 2, 3)
win.Dispose()
gc.collect()
alive_after = [r() is not None for r in refs]
)");
  EXPECT_TRUE(Eval<bool>("alive_before == [True] * 3"));
  EXPECT_TRUE(Eval<bool>("alive_after == [False] * 3")) << Eval<std::string>("repr(alive_after)");
  EXPECT_TRUE(Eval<bool>("win.isDisposed"));
  ExpectNoLeak();
}

}  // namespace
}  // namespace gctest
