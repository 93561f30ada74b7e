/*
 * Keeps a log of texture copies and a switch for image effect support. Blit takes down names and
 * material properties at the time of the call, so later changes to the material do not alter a
 * record. The log and the switch share one state, which is used without locking.
 */
#include "engine/render/graphics.h"

#include "engine/core/time.h"

namespace engine {

namespace {
struct State {
  std::deque<BlitRecord> records;
  int64_t count = 0;
  bool image_effects = true;
};
State& state() {
  // Never deleted, so it remains usable while other static objects are destroyed at exit.
  static State* s = new State;
  return *s;
}
}  // namespace

void Graphics::Blit(Texture* source, Texture* destination, Material* material) {
  BlitRecord r;
  r.frame = Time::FrameCount();
  r.source = source;
  r.destination = destination;
  r.material = material;
  if (source) r.source_name = source->name();
  if (material) {
    for (auto& [k, v] : material->textures()) {
      Texture* t = v.GetLive();
      r.texture_properties[k] = t ? t->name() : "";
    }
    r.float_properties = material->floats();
    r.color_properties = material->colors();
  }
  State& s = state();
  s.records.push_back(std::move(r));
  // A long run keeps drawing; only the recent copies matter for checks.
  while (s.records.size() > kMaxRecords) s.records.pop_front();
  // Counts past the queue's limit: after 300 copies the count is 300 while 256 records remain.
  ++s.count;
}

const std::deque<BlitRecord>& Graphics::Recorded() {
  return state().records;
}
int64_t Graphics::BlitCount() {
  return state().count;
}
void Graphics::ClearRecorded() {
  // The image effects switch keeps its value.
  state().records.clear();
  state().count = 0;
}

bool SystemInfo::supportsImageEffects() {
  return state().image_effects;
}
void SystemInfo::SetSupportsImageEffects(bool supported) {
  state().image_effects = supported;
}

}  // namespace engine
