/*
 * Plays one clip of a sprite asset on a four-vertex mesh and fires events at the frames it
 * reaches. Each update switches clips if another is wanted, turns elapsed time into frame steps
 * and copies the resulting frame to the mesh. Events sit in a map under a number made of clip and
 * frame, which registration and playback must compute alike. OnCreate has to run first, since it
 * makes the mesh.
 */
#include "host/presentation/gc_sprite_animation.h"

#include <random>

#include "engine/assets/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"

namespace host {

namespace {
// One source shared by all figures; its fixed seed repeats the same sequence in each run. n must
// be above 0 because of the modulo.
std::function<int(int)>& RandomSource() {
  static std::function<int(int)> source = [](int n) {
    static std::minstd_rand gen(20240601u);
    return static_cast<int>(gen() % static_cast<unsigned>(n));
  };
  return source;
}
}  // namespace

int32_t GCSpriteAnimationEvent::Key() const {
  // -1 becomes 255, the number TriggerEvent uses for a clip's last frame: clip 2 with frame -1
  // gives 131072 + 255 = 131327.
  const int32_t frame_part = frame_index >= 0 ? frame_index : (frame_index == -1 ? 255 : 0);
  return static_cast<int32_t>(static_cast<uint32_t>(frame_part) |
                              (static_cast<uint32_t>(animation_index) << 16));
}

int32_t GCSpriteAnimationEvent::Value() const {
  // Clip 1, frame 3 and context 5 give 16777216 + 196608 + 5 = 16973829.
  return static_cast<int32_t>((static_cast<uint32_t>(frame_index) << 16) |
                              (static_cast<uint32_t>(animation_index) << 24) |
                              static_cast<uint32_t>(context_id));
}

void GCSpriteAnimationEvent::Invoke() {
  if (on_event) {
    // Called through a copy, since a handler that destroys or resets this event would otherwise
    // free the function while it runs.
    OnEvent f = on_event;
    f(*this);
  }
  if (event_callback) {
    IntParamDelegate cb = event_callback;
    cb(Value());
  }
}

void GCSpriteAnimationEvent::Destroy() {
  on_event = nullptr;
  TryDisposeScriptHandles(event_callback);
  event_callback = {};
}

void GCSpriteAnimation::SetRandomSource(std::function<int(int)> source) {
  if (source) RandomSource() = std::move(source);
}

void GCSpriteAnimation::OnCreate() {
  engine::GameObject* go = gameObject();
  mesh_renderer_ = go->GetComponent<engine::Renderer>();
  mesh_ = std::make_unique<engine::Mesh>("quad_uv");
  mesh_->SetVertices(std::vector<engine::Vector3>(4, engine::Vector3(0)));
  mesh_->SetUV(std::vector<engine::Vector2>(4, engine::Vector2(0)));
  // Set once for all frames: ShowFrame replaces only vertices and texture coordinates, so a frame
  // needs four of both in this corner order.
  mesh_->SetTriangles({0, 2, 3, 0, 3, 1});
  if (auto* filter = go->GetComponent<engine::MeshFilter>()) filter->SetMesh(mesh_.get());
}

void GCSpriteAnimation::OnStart() {
  // A filter added after this component gets the mesh before the first frame.
  auto* filter = gameObject()->GetComponent<engine::MeshFilter>();
  if (filter && !filter->mesh()) filter->SetMesh(mesh_.get());
}

void GCSpriteAnimation::RegEvent(std::shared_ptr<GCSpriteAnimationEvent> evt) {
  if (!evt) return;
  auto& slot = all_events_[evt->Key()];
  // The event replaced is dropped for good: release its script callback now.
  if (slot && slot != evt) slot->Destroy();
  slot = std::move(evt);
}

void GCSpriteAnimation::SetAlpha(float alpha) {
  std::vector<engine::Color> colors = mesh_->colors();
  if (colors.empty()) colors.assign(4, engine::Color{1, 1, 1, 1});
  for (auto& c : colors) c.a = alpha;
  mesh_->SetColors(std::move(colors));
}

void GCSpriteAnimation::OnUpdate() {
  const int32_t wanted = static_cast<int32_t>(custom_animation_index);
  if (cur_animation_index != wanted) SwitchClip(wanted);
  if (!cur_animation_ || cur_max_frame <= 0) return;
  delta_time += engine::Time::DeltaTime() * speed;
  // Steps one frame at a time so that a long update skips no event: 0.3 s at speed 1 gives two
  // steps and leaves 0.05 s for the next update.
  while (delta_time > cur_frame_delta_time) {
    ++frame_index;
    if (frame_index >= cur_max_frame) {
      if (!loop) {
        // A finished one-shot holds its last frame and stays quiet.
        frame_index = cur_max_frame - 1;
        delta_time = 0;
        return;
      }
      frame_index = 0;
    }
    TriggerEvent();
    delta_time -= cur_frame_delta_time;
  }
  ShowFrame();
}

void GCSpriteAnimation::SwitchClip(int32_t v) {
  // Returning before the index is stored makes OnUpdate try again until an asset is set.
  if (!sa_asset) return;
  cur_animation_index = v;
  if (v < 0 || v >= static_cast<int32_t>(sa_asset->sprite_animation_config.size())) return;
  // cur_animation_ points into this asset, so the asset is held for as long as the pointer is
  // used.
  playing_asset_ = sa_asset;
  cur_animation_ = &playing_asset_->sprite_animation_config[static_cast<size_t>(v)];
  cur_frame_delta_time = kFrameSeconds;
  cur_max_frame = static_cast<int32_t>(cur_animation_->sprite_mesh_config.size());
  delta_time = 0;
  frame_index = random_frame && cur_max_frame > 0 ? RandomSource()(cur_max_frame) : 0;
  if (cur_max_frame <= 0) return;
  TriggerEvent();
  ShowFrame();
}

void GCSpriteAnimation::TriggerEvent() {
  // The last frame is looked up as 255, so an event for it needs frame -1; in a one-frame clip
  // that applies to frame 0 too.
  const int32_t frame_part = frame_index == cur_max_frame - 1 ? 255 : frame_index;
  const int32_t key = static_cast<int32_t>(static_cast<uint32_t>(frame_part) |
                                           (static_cast<uint32_t>(cur_animation_index) << 16));
  auto it = all_events_.find(key);
  if (it == all_events_.end()) return;
  std::shared_ptr<GCSpriteAnimationEvent> evt = it->second;  // the event may re-register
  evt->Invoke();
}

void GCSpriteAnimation::ShowFrame() {
  if (!cur_animation_ || frame_index < 0 || frame_index >= cur_max_frame) return;
  const SpriteMeshConfig& f = cur_animation_->sprite_mesh_config[static_cast<size_t>(frame_index)];
  mesh_->SetVertices(f.vertice);
  mesh_->SetUV(f.uv);
  engine::Renderer* r = mesh_renderer_.GetLive();
  // A renderer added after this component (a template lists it later) is found now.
  if (!r) mesh_renderer_ = r = gameObject()->GetComponent<engine::Renderer>();
  // An index outside the asset's list leaves the renderer's material as it is.
  if (r && f.material_index >= 0 &&
      f.material_index < static_cast<int32_t>(playing_asset_->materials.size()))
    r->SetSharedMaterial(playing_asset_->materials[static_cast<size_t>(f.material_index)].Get());
}

void GCSpriteAnimation::OnDestroy() {
  for (auto& [key, evt] : all_events_)
    if (evt) evt->Destroy();
  all_events_.clear();
}

void GCSpriteAnimation::ReadFields(const engine::FieldReader& r) {
  speed = r.Float("speed", speed);
  loop = r.Bool("loop", loop);
  random_frame = r.Bool("random_frame", random_frame);
  custom_animation_index = r.Float("custom_animation_index", custom_animation_index);
}

}  // namespace host
