/*
 * Turns a scene object to the shared rotation, or to its own once one is set, by looking one unit
 * ahead or back along it; repeats each update unless once destroys the component.
 */
#include "host/presentation/billboard.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace host {

engine::Quaternion& Billboard::TargetQuaternion() {
  static engine::Quaternion q{1, 0, 0, 0};
  return q;
}

void Billboard::Apply() {
  if (IsDestroyed()) return;
  const engine::Quaternion q = uses_custom_rotation ? custom_quaternion : TargetQuaternion();
  engine::Transform& t = transform();
  const engine::Vector3 dir = q * engine::Vector3(0, 0, forward ? 1.f : -1.f);
  t.LookAt(t.position() + dir, q * engine::Vector3(0, 1, 0));
  if (once) engine::SceneManager::Instance().Destroy(this);
}

}  // namespace host
