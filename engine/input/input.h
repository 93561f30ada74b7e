// Keys, touches and the mouse, sampled once at the start of each frame from what was
// injected since the last frame (by the platform, the headless player or a test).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/math/types.h"

namespace engine {

enum class KeyCode { kEscape, kSpace, kReturn, kBackspace, kUp, kDown, kLeft, kRight, kF1 };
// On Android the back key arrives as the escape key.
constexpr KeyCode kBackKey = KeyCode::kEscape;

enum class TouchPhase { kBegan, kMoved, kStationary, kEnded, kCanceled };

struct Touch {
  int fingerId = 0;
  Vector2 position{0};
  Vector2 deltaPosition{0};
  TouchPhase phase = TouchPhase::kBegan;
};

class Input {
 public:
  static Input& Instance();
  void Reset();

  // Injection, from any thread; takes effect at the next frame's sample.
  void InjectKey(KeyCode key, bool down);
  void InjectTouch(int finger_id, Vector2 position, TouchPhase phase);
  void InjectMouse(Vector2 position, float wheel = 0, int button = -1, bool button_down = false);
  // A touch that takes effect at the sample frames_ahead samples from now (0: the next one),
  // so that a finger sequence can be queued frame by frame in advance.
  void QueueTouch(int frames_ahead, int finger_id, Vector2 position, TouchPhase phase);

  // Called by the player at the start of each frame.
  void Sample();

  bool GetKeyDown(KeyCode k) const { return down_.count(k) > 0; }
  bool GetKeyUp(KeyCode k) const { return up_.count(k) > 0; }
  bool GetKey(KeyCode k) const { return held_.count(k) > 0; }
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& GetTouch(int i) const { return touches_.at(i); }
  const std::vector<Touch>& touches() const { return touches_; }
  Vector2 mousePosition() const { return mouse_; }
  float mouseScrollDelta() const { return wheel_; }
  bool GetMouseButton(int b) const { return mouse_held_.count(b) > 0; }
  bool GetMouseButtonDown(int b) const { return mouse_down_.count(b) > 0; }
  bool GetMouseButtonUp(int b) const { return mouse_up_.count(b) > 0; }

 private:
  struct Event {
    enum Kind { kKey, kTouch, kMouse } kind;
    KeyCode key{};
    bool down = false;
    int id = 0;
    Vector2 pos{0};
    TouchPhase phase{};
    float wheel = 0;
    int button = -1;
  };
  std::mutex mu_;
  std::vector<Event> pending_;
  std::map<int64_t, std::vector<Event>> queued_;  // by sample number
  int64_t samples_ = 0;
  std::set<KeyCode> held_, down_, up_;
  std::set<int> mouse_held_, mouse_down_, mouse_up_;
  std::vector<Touch> touches_;
  Vector2 mouse_{0};
  float wheel_ = 0;
};

}  // namespace engine
