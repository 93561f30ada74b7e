/*
 * Collects input events under a lock and turns them into per-frame state once per Sample call.
 * Injected events wait in pending_, and touches planned ahead wait in queued_ under the number of
 * the sample that will take them. Sample first clears the one-frame sets, then replays the events
 * in order, so the down and up sets hold just the changes of the latest sample.
 */
#include "engine/input/input.h"

#include <algorithm>

namespace engine {

Input& Input::Instance() {
  static Input* i = new Input;
  return *i;
}

// The sample counter keeps running, since new queue entries are numbered from its current value.
void Input::Reset() {
  std::lock_guard lk(mu_);
  pending_.clear();
  queued_.clear();
  held_.clear();
  down_.clear();
  up_.clear();
  mouse_held_.clear();
  mouse_down_.clear();
  mouse_up_.clear();
  touches_.clear();
  mouse_ = Vector2(0);
  wheel_ = 0;
}

void Input::InjectKey(KeyCode key, bool down) {
  std::lock_guard lk(mu_);
  Event e{Event::kKey};
  e.key = key;
  e.down = down;
  pending_.push_back(e);
}

void Input::InjectTouch(int finger_id, Vector2 position, TouchPhase phase) {
  std::lock_guard lk(mu_);
  Event e{Event::kTouch};
  e.id = finger_id;
  e.pos = position;
  e.phase = phase;
  pending_.push_back(e);
}

void Input::InjectMouse(Vector2 position, float wheel, int button, bool button_down) {
  std::lock_guard lk(mu_);
  Event e{Event::kMouse};
  e.pos = position;
  e.wheel = wheel;
  e.button = button;
  e.down = button_down;
  pending_.push_back(e);
}

void Input::QueueTouch(int frames_ahead, int finger_id, Vector2 position, TouchPhase phase) {
  std::lock_guard lk(mu_);
  Event e{Event::kTouch};
  e.id = finger_id;
  e.pos = position;
  e.phase = phase;
  // With samples_ at 10, frames_ahead 2 files the touch under 12, the third sample from now;
  // negative values count as 0.
  queued_[samples_ + (frames_ahead < 0 ? 0 : frames_ahead)].push_back(e);
}

void Input::Sample() {
  std::vector<Event> events;
  {
    std::lock_guard lk(mu_);
    auto due = queued_.find(samples_);
    if (due != queued_.end()) {
      events = std::move(due->second);
      queued_.erase(due);
    }
    ++samples_;
    // Planned touches are replayed before events injected since the last sample.
    events.insert(events.end(), pending_.begin(), pending_.end());
    pending_.clear();
  }
  down_.clear();
  up_.clear();
  mouse_down_.clear();
  mouse_up_.clear();
  wheel_ = 0;
  // Touches that ended last frame are gone; the others stand still unless moved now.
  std::erase_if(touches_, [](const Touch& t) {
    return t.phase == TouchPhase::kEnded || t.phase == TouchPhase::kCanceled;
  });
  for (Touch& t : touches_) {
    t.phase = TouchPhase::kStationary;
    t.deltaPosition = Vector2(0);
  }
  for (const Event& e : events) {
    switch (e.kind) {
      case Event::kKey:
        if (e.down) {
          // A repeated press of a held key inserts nothing and so reports no second key-down.
          if (held_.insert(e.key).second) down_.insert(e.key);
        } else if (held_.erase(e.key)) {
          up_.insert(e.key);
        }
        break;
      case Event::kTouch: {
        auto it = std::find_if(touches_.begin(), touches_.end(),
                               [&](const Touch& t) { return t.fingerId == e.id; });
        if (it == touches_.end()) {
          touches_.push_back(Touch{e.id, e.pos, Vector2(0), TouchPhase::kBegan});
        } else {
          // Several moves in one sample add up: x going from 10 to 13 to 18 gives a delta of 8.
          it->deltaPosition += e.pos - it->position;
          it->position = e.pos;
          // A move in the same sample as the first contact must not hide kBegan from the frame.
          if (it->phase != TouchPhase::kBegan || e.phase != TouchPhase::kMoved) it->phase = e.phase;
        }
        break;
      }
      case Event::kMouse:
        mouse_ = e.pos;
        wheel_ += e.wheel;
        // A negative button means the event carries just position and wheel.
        if (e.button >= 0) {
          if (e.down) {
            if (mouse_held_.insert(e.button).second) mouse_down_.insert(e.button);
          } else if (mouse_held_.erase(e.button)) {
            mouse_up_.insert(e.button);
          }
        }
        break;
    }
  }
}

}  // namespace engine
