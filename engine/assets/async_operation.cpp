/*
 * Drives an operation by polling the frame counter: nothing moves it on in the background, so one
 * that nobody queries never runs its Finish.
 */
#include "engine/assets/async_operation.h"

#include <algorithm>

#include "engine/core/time.h"

namespace engine {

AsyncFrameCosts& AsyncFrameCosts::Get() {
  static AsyncFrameCosts* c = new AsyncFrameCosts;
  return *c;
}

AsyncOperation::AsyncOperation(int frames)
    : start_frame_(Time::FrameCount()), frames_(std::max(0, frames)) {}

void AsyncOperation::Poll() {
  if (done_ || Time::FrameCount() - start_frame_ < frames_) return;
  // Set first, so that a query made from inside Finish does not run it again.
  done_ = true;
  Finish();
}

bool AsyncOperation::isDone() {
  Poll();
  return done_;
}

float AsyncOperation::progress() {
  Poll();
  if (done_) return 1.f;
  // frames_ is not 0 here, as Poll would have finished at once; 1 frame out of 2 gives 0.5.
  return static_cast<float>(Time::FrameCount() - start_frame_) / static_cast<float>(frames_);
}

}  // namespace engine
