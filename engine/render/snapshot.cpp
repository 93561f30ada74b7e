/*
 * Queues paths until the frame hook runs, then draws the screen once and writes that image to each
 * path; the static writers draw at once.
 */
#include "engine/render/snapshot.h"

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/render/scene_renderer.h"

namespace engine {

namespace {
bool Write(const Image& image, const std::string& path) {
  std::string error;
  if (WritePng(image, path, &error)) return true;
  LogError("snapshot: " + error);
  return false;
}
}  // namespace

Snapshots& Snapshots::Instance() {
  static Snapshots* s = new Snapshots;
  return *s;
}

void Snapshots::Request(const std::string& path) {
  pending_.push_back(path);
  // hooked_ is not reset, even by Clear(), so one hook serves all later requests.
  if (hooked_) return;
  hooked_ = true;
  Player::AddFrameHook([this] { WritePending(); });
}

bool Snapshots::WritePending() {
  if (pending_.empty()) return true;
  // The list is taken before drawing, so a request made meanwhile waits for the next call.
  const std::vector<std::string> paths = std::move(pending_);
  pending_.clear();
  const Image image = SceneRenderer::DrawScreen();
  bool ok = true;
  // Write stands before ok, so one failed path does not stop the rest.
  for (const std::string& p : paths) ok = Write(image, p) && ok;
  return ok;
}

bool Snapshots::WriteScreen(const std::string& path) {
  return Write(SceneRenderer::DrawScreen(), path);
}

bool Snapshots::WriteCamera(const Camera& camera, const std::string& path) {
  return Write(SceneRenderer::DrawCameraImage(camera), path);
}

}  // namespace engine
