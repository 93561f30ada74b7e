/*
 * Holds the single root of the UI tree, converts screen pixels to UI units and sends clicks up the
 * parent chain. FitScreen divides the screen size by scale_, so it has to run after each change of
 * the scale. ClickAtScreen joins the steps: ScreenToRoot, the hit test, then Click.
 */
#include "engine/ui/ui_root.h"

#include <algorithm>

#include "engine/core/application.h"
#include "engine/core/object.h"

namespace engine::ui {

UIRoot& UIRoot::Instance() {
  static UIRoot* p = new UIRoot;
  return *p;
}

UIRoot::UIRoot() {
  set_name("GRoot");
  FitScreen();
}

void UIRoot::FitScreen() {
  const Application& app = Application::Instance();
  SetSize(app.screenWidth() / scale_, app.screenHeight() / scale_);
}

void UIRoot::SetContentScaleFactor(int design_width, int design_height) {
  design_width_ = design_width;
  design_height_ = design_height;
  const Application& app = Application::Instance();
  scale_ = 1;
  // A size that is not positive leaves the scale at 1. A 1000 x 500 design on a 2000 x 1500 screen
  // gives ratios 2 and 3, so the scale is 2 and the root 1000 x 750 units.
  if (design_width > 0 && design_height > 0 && app.screenWidth() > 0 && app.screenHeight() > 0)
    scale_ = std::min(static_cast<float>(app.screenWidth()) / design_width,
                      static_cast<float>(app.screenHeight()) / design_height);
  FitScreen();
}

Vector2 UIRoot::ScreenToRoot(Vector2 screen) const {
  float h = static_cast<float>(Application::Instance().screenHeight());
  return Vector2(screen.x, h - screen.y) / scale_;
}

GObject* UIRoot::ObjectAtScreen(Vector2 screen) {
  GObject* hit = HitTest(ScreenToRoot(screen));
  return hit ? hit : this;
}

bool UIRoot::Click(GObject* target) {
  if (!stage_on_ || !target) return false;
  WeakRef<GObject> initiator(target);
  target->NotifyEvent("onClick");
  // Parents are held weakly: a listener may close the window it belongs to.
  std::vector<WeakRef<GObject>> chain;
  // The initiator is read again because NotifyEvent may have destroyed target; the chain is then
  // empty and Click still returns true.
  for (GObject* o = initiator.Get(); o; o = o->parent()) chain.emplace_back(o);
  EventContext ctx{"onClick", nullptr, initiator.Get()};
  for (const WeakRef<GObject>& ref : chain) {
    GObject* o = ref.Get();
    if (!o) break;
    ctx.sender = o;
    ctx.initiator = initiator.Get();
    o->onClick.Call(ctx);
    if (ctx.propagation_stopped) break;
  }
  return true;
}

void UIRoot::Reset() {
  RemoveChildren();
  onClick.Clear();
  scale_ = 1;
  design_width_ = design_height_ = 0;
  stage_on_ = false;
  FitScreen();
}

}  // namespace engine::ui
