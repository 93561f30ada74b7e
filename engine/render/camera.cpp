#include "engine/render/camera.h"

#include "engine/core/application.h"
#include "engine/core/game_object.h"

namespace engine {

void Camera::Render() {
  auto& app = Application::Instance();
  if (!image_) image_ = std::make_unique<Texture>("CameraImage", 0, 0);
  image_->Resize(app.screenWidth(), app.screenHeight());
  ++render_count_;
  // Effects may add or remove components; walk by index over the current list.
  const auto& comps = gameObject()->components();
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    if (c == this || c->IsDestroyed() || !c->enabled()) continue;
    if (auto* effect = dynamic_cast<ImageEffect*>(c)) {
      effect->OnRenderImage(image_.get(), nullptr);
    }
  }
}

}  // namespace engine
