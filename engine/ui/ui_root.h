// The UI toolkit's root: the top of every shown window, sized from the screen and the
// design resolution, with the stage switch that lets touches reach the UI at all.
#pragma once

#include <functional>

#include "engine/ui/g_component.h"

namespace engine::ui {

class UIRoot : public GComponent {
 public:
  static UIRoot& Instance();

  // Scales the design resolution to the screen, keeping it whole on screen: the factor is
  // the smaller of the two axis ratios, and the root covers the screen in UI units.
  void SetContentScaleFactor(int design_width, int design_height);
  float contentScaleFactor() const { return scale_; }
  int designWidth() const { return design_width_; }
  int designHeight() const { return design_height_; }

  // Touches reach the UI only while the stage is on.
  void SetStageOn(bool on) {
    stage_on_ = on;
    if (stage_listener_) stage_listener_(on);
  }
  // Told of every stage switch (the touch input seats the stage in its first slot).
  void SetStageListener(std::function<void(bool)> listener) {
    stage_listener_ = std::move(listener);
  }
  bool stageOn() const { return stage_on_; }

  // Screen pixels (origin bottom left, as touches come) to UI root units (origin top left).
  Vector2 ScreenToRoot(Vector2 screen) const;
  // The object under a screen point; the root itself when no window is hit.
  GObject* ObjectAtScreen(Vector2 screen);
  // A click on target (the object under the touch): reports "onClick" for it, then calls
  // the click listeners from target up to the root until one stops it. False when the
  // stage is off.
  bool Click(GObject* target);
  bool ClickAtScreen(Vector2 screen) { return Click(ObjectAtScreen(screen)); }

  // Sizes the root to the screen (in UI units) again, after a screen size change.
  void FitScreen();
  // Drops every window and goes back to the start state (tests, shutdown).
  void Reset();

 private:
  UIRoot();

  float scale_ = 1;
  int design_width_ = 0, design_height_ = 0;
  bool stage_on_ = false;
  std::function<void(bool)> stage_listener_;
};

}  // namespace engine::ui
