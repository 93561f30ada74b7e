/*
 * Reports the time left, then subtracts the frame's time; running out only requests destruction,
 * and the end callback fires from OnDestroy.
 */
#include "host/frame/gc_count_down.h"

#include <cmath>
#include <limits>

#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace host {

namespace {
int32_t TruncateToInt32(double v) {
  if (std::isnan(v)) return 0;
  // Casting an out-of-range double is undefined, so large values are clamped: 3,000,000 seconds
  // report 2147483647 milliseconds, while 1.5 report 1500.
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}
}  // namespace

void GCCountDown::OnUpdate() {
  if (count_down < 0) return;
  if (update_handler) update_handler(TruncateToInt32(static_cast<double>(count_down) * 1000.0));
  count_down -= engine::Time::DeltaTime();
  if (count_down < 0) {
    auto& sm = engine::SceneManager::Instance();
    if (destroy_game_object)
      sm.Destroy(gameObject());
    else
      sm.Destroy(this);
  }
}

void GCCountDown::OnDestroy() {
  if (update_handler) {
    TryDisposeScriptHandles(update_handler);
    update_handler = {};
  }
  if (end_handler) {
    // The local copy keeps the callback alive if it changes end_handler while running.
    EmptyDelegate end = end_handler;
    end();
    TryDisposeScriptHandles(end);
    end_handler = {};
  }
}

}  // namespace host
