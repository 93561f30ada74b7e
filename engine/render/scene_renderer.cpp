/*
 * Turns the components of the loaded scenes into triangles and painted panels on a Frame.
 * DrawCamera walks the components once and puts each visible drawable into an opaque or a blended
 * list; the opaque meshes go first and write depth, then the blended things are sorted and drawn
 * against that depth. View carries the camera's matrices: corners are moved to camera space,
 * clipped at the near and far planes, and only then projected to pixels. DrawScreen repeats this
 * for its cameras on one frame and paints the UI last, while DrawCameraImage leaves the UI stage
 * out.
 */
#include "engine/render/scene_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sorting_layer.h"
#include "engine/render/ui_painter.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_root.h"

namespace engine {

namespace {

struct ClipVertex {
  Vector3 p;  // camera space
  Vector2 uv;
  Color color;
};

Color Mul(Color a, Color b) {
  return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
Color Lerp(Color a, Color b, float t) {
  return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
               a.a + (b.a - a.a) * t};
}

// One camera's view for one drawing. Matrices and clip distances are read once in the constructor,
// while camera and frame are held by reference and must outlive it.
class View {
 public:
  View(const Camera& c, Frame& f)
      : camera_(c),
        frame_(f),
        to_camera_(c.worldToCameraMatrix()),
        projection_(c.projectionMatrix()),
        near_(c.nearClipPlane),
        far_(c.farClipPlane) {}

  const Camera& camera() const { return camera_; }
  Frame& frame() const { return frame_; }
  Vector3 ToCamera(Vector3 world) const { return Vector3(to_camera_ * Vector4(world, 1)); }
  const Matrix4& toCamera() const { return to_camera_; }

  // Pixels per scene unit at camera distance z.
  float PixelsPerUnit(float z) const {
    // Half the picture's height over half the view's height in units. With 600 pixels, an
    // orthographic size of 5 gives 300 / 5 = 60 at any z; a 90 degree field of view at z = 10
    // gives 300 / 10 = 30.
    const float half_h = frame_.height() * 0.5f;
    if (camera_.orthographic) return half_h / std::max(camera_.orthographicSize, 1e-6f);
    return half_h / (std::tan(glm::radians(camera_.fieldOfView) * 0.5f) * std::max(z, 1e-6f));
  }

  RasterVertex Project(const ClipVertex& v) const {
    const Vector4 clip = projection_ * Vector4(v.p, 1);
    const float w = clip.w != 0 ? clip.w : 1e-20f;
    RasterVertex r;
    r.x = (clip.x / w + 1) * 0.5f * frame_.width();
    // Clip space runs up and pixel rows run down, so y is flipped: at height 600, clip.y / w = 1
    // lands on 0 and -1 on 600.
    r.y = (1 - clip.y / w) * 0.5f * frame_.height();
    // Depth stays the camera-space distance, the same measure DrawPanel passes on, so meshes and
    // panels compare in one depth plane.
    r.z = v.p.z;
    r.u = v.uv.x, r.v = v.uv.y;
    r.color = v.color;
    return r;
  }

  // Clips the triangle to the near and far planes and draws what is left.
  void DrawTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c,
                    const RasterState& st) const {
    const bool in_a = Inside(a), in_b = Inside(b), in_c = Inside(c);
    if (in_a && in_b && in_c) {
      frame_.DrawTriangle(Project(a), Project(b), Project(c), st);
      return;
    }
    // Clipping comes before projection, because dividing by w would mirror points behind a
    // perspective camera. Each plane can add a corner, so the triangle may end with up to five.
    std::vector<ClipVertex> poly{a, b, c};
    poly = ClipAgainst(poly, near_, true);
    poly = ClipAgainst(poly, far_, false);
    if (poly.size() < 3) return;
    const RasterVertex first = Project(poly[0]);
    // The clipped shape is convex, so a fan from its first corner covers it: four corners give
    // 0-1-2 and 0-2-3.
    for (size_t i = 1; i + 1 < poly.size(); ++i)
      frame_.DrawTriangle(first, Project(poly[i]), Project(poly[i + 1]), st);
  }

 private:
  bool Inside(const ClipVertex& v) const { return v.p.z >= near_ && v.p.z <= far_; }

  static std::vector<ClipVertex> ClipAgainst(const std::vector<ClipVertex>& in, float plane,
                                             bool keep_beyond) {
    std::vector<ClipVertex> out;
    auto inside = [&](const ClipVertex& v) {
      return keep_beyond ? v.p.z >= plane : v.p.z <= plane;
    };
    for (size_t i = 0; i < in.size(); ++i) {
      const ClipVertex& s = in[i];
      const ClipVertex& e = in[(i + 1) % in.size()];
      if (inside(s)) out.push_back(s);
      if (inside(s) != inside(e)) {
        // The ends lie on different sides of the plane, so the divisor is not zero. From z = 1 to
        // z = 5 with the plane at 2, t is 0.25, and position, uv and colour are all taken a
        // quarter of the way along.
        const float t = (plane - s.p.z) / (e.p.z - s.p.z);
        out.push_back({s.p + (e.p - s.p) * t, s.uv + (e.uv - s.uv) * t, Lerp(s.color, e.color, t)});
      }
    }
    return out;
  }

  const Camera& camera_;
  Frame& frame_;
  Matrix4 to_camera_, projection_;
  float near_, far_;
};

bool Visible(const Component& c, const Camera& camera) {
  const GameObject* go = c.gameObject();
  return go && c.enabled() && !c.IsDestroyed() && go->activeInHierarchy() &&
         camera.DrawsLayer(go->layer());
}

// Pointers borrowed from the scene during the component walk and used before DrawCamera returns.
struct MeshDraw {
  const Mesh* mesh;
  const Transform* transform;
  Color color;
  const Image* texture;
};

void DrawMesh(const View& view, const MeshDraw& d, bool blend) {
  const Mesh& m = *d.mesh;
  const Matrix4 to_camera = view.toCamera() * d.transform->LocalToWorldMatrix();
  std::vector<ClipVertex> cv(m.vertices().size());
  for (size_t i = 0; i < cv.size(); ++i) {
    cv[i].p = Vector3(to_camera * Vector4(m.vertices()[i], 1));
    // The uv and colour arrays may be shorter than the vertices: a missing uv is (0, 0) and a
    // missing colour counts as white, leaving the tint alone.
    cv[i].uv = i < m.uv().size() ? m.uv()[i] : Vector2(0);
    cv[i].color = i < m.colors().size() ? Mul(m.colors()[i], d.color) : d.color;
  }
  RasterState st;
  st.texture = d.texture;
  st.blend = blend;
  // Blended surfaces are tested against depth but do not write it, so one cannot hide another
  // drawn after it.
  st.depth_write = !blend;
  const auto& t = m.triangles();
  for (size_t i = 0; i + 2 < t.size(); i += 3)
    view.DrawTriangle(cv[static_cast<size_t>(t[i])], cv[static_cast<size_t>(t[i + 1])],
                      cv[static_cast<size_t>(t[i + 2])], st);
}

// A camera-facing strip along the positions, its width and colour running from start to end.
void DrawLine(const View& view, const LineRenderer& line) {
  const int n = line.positionCount();
  if (n < 2) return;
  std::vector<Vector3> p(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const Vector3 local = line.GetPosition(i);
    p[static_cast<size_t>(i)] =
        view.ToCamera(line.useWorldSpace ? local : line.transform().TransformPoint(local));
  }
  Color tint{1, 1, 1, 1};
  if (line.material && line.material->HasProperty("_Color"))
    tint = line.material->GetColor("_Color");
  RasterState st;
  st.blend = true;
  st.depth_write = false;
  for (int i = 0; i + 1 < n; ++i) {
    // t goes by point number, not by length: with three points the middle one has t = 0.5 wherever
    // it lies. The early return for n < 2 keeps n - 1 above zero.
    const float t0 = static_cast<float>(i) / (n - 1), t1 = static_cast<float>(i + 1) / (n - 1);
    const Vector3 a = p[static_cast<size_t>(i)], b = p[static_cast<size_t>(i + 1)];
    // The line of sight the strip must face. It runs along z for every point of an orthographic
    // view, and from the camera at the origin to the segment's middle in perspective.
    const Vector3 eye = view.camera().orthographic ? Vector3(0, 0, 1) : (a + b) * 0.5f;
    Vector3 side = glm::cross(b - a, eye);
    // A segment of no length, or one seen end-on, has no sideways direction, and normalizing it
    // would divide by zero.
    if (glm::length(side) < 1e-9f) continue;
    // Half a unit long, so the strip from a - side * w0 to a + side * w0 is w0 wide in all.
    side = glm::normalize(side) * 0.5f;
    const float w0 = line.startWidth + (line.endWidth - line.startWidth) * t0;
    const float w1 = line.startWidth + (line.endWidth - line.startWidth) * t1;
    const Color c0 = Mul(Lerp(line.startColor, line.endColor, t0), tint);
    const Color c1 = Mul(Lerp(line.startColor, line.endColor, t1), tint);
    const ClipVertex q[4] = {{a - side * w0, {0, 0}, c0},
                             {a + side * w0, {0, 1}, c0},
                             {b + side * w1, {1, 1}, c1},
                             {b - side * w1, {1, 0}, c1}};
    view.DrawTriangle(q[0], q[1], q[2], st);
    view.DrawTriangle(q[0], q[2], q[3], st);
  }
}

void DrawPanel(const View& view, const ui::UIPanel& panel) {
  const ui::GComponent* root = panel.ui();
  if (!root) return;
  const Transform& t = panel.transform();
  const Vector3 origin = view.ToCamera(t.position());
  // A panel is kept or dropped whole by its origin, since it is painted from one point and one
  // scale and not clipped as triangles are.
  if (origin.z < view.camera().nearClipPlane || origin.z > view.camera().farClipPlane) return;
  const RasterVertex at = view.Project({origin, Vector2(0), Color{}});
  UiPlacement place;
  place.origin = Vector2(at.x, at.y);
  // At 60 pixels per unit, a transform scale of 0.01 makes one UI unit 0.6 pixels.
  place.scale = std::fabs(t.lossyScale().x) * view.PixelsPerUnit(origin.z);
  place.z = origin.z;
  place.depth_test = true;
  PaintUi(view.frame(), *root, place);
}

// One thing of the blended pass, in the order it is drawn.
struct Blended {
  int layer = 0;
  int order = 0;
  float distance = 0;
  MeshDraw mesh{};
  // The pointer that is set tells the kind of thing; with line and panel both null it is the mesh.
  const LineRenderer* line = nullptr;
  const ui::UIPanel* panel = nullptr;
};

// Decides by the material colour's alpha or the shader's name; alpha in the texture or in vertex
// colours does not move a mesh to the blended pass.
bool IsTransparent(const Material* m, Color c) {
  return c.a < 1 || (m && m->shader().find("Transparent") != std::string::npos);
}

}  // namespace

void SceneRenderer::DrawCamera(const Camera& camera, Frame& frame, bool clear) {
  // Depth is reset in both cases, so this camera's things cover what earlier cameras drew, however
  // near that was.
  if (clear)
    frame.Clear(camera.backgroundColor);
  else
    frame.ClearDepth();
  View view(camera, frame);
  std::vector<Blended> blended;
  std::vector<MeshDraw> opaque;
  SceneManager::Instance().ForEachComponent([&](Component& c) {
    if (!Visible(c, camera)) return;
    // Measured at the transform's position, not at the nearest vertex, so a large mesh sorts by
    // that one point.
    const float distance = view.ToCamera(c.transform().position()).z;
    if (auto* r = dynamic_cast<MeshRenderer*>(&c)) {
      const MeshFilter* f = c.gameObject()->GetComponent<MeshFilter>();
      // Leaves the callback only: this renderer is skipped and the walk goes on.
      if (!f || !f->mesh()) return;
      const Material* m = r->sharedMaterial();
      const Color colour =
          m && m->HasProperty("_Color") ? m->GetColor("_Color") : Color{1, 1, 1, 1};
      const Texture* tex = m ? m->GetTexture("_MainTex") : nullptr;
      MeshDraw d{f->mesh(), &c.transform(), colour, tex ? tex->pixels() : nullptr};
      if (IsTransparent(m, colour)) {
        Blended b;
        b.layer = r->sortingLayerID, b.order = r->sortingOrder, b.distance = distance;
        b.mesh = d;
        blended.push_back(b);
      } else {
        opaque.push_back(d);
      }
    } else if (auto* l = dynamic_cast<LineRenderer*>(&c)) {
      Blended b;
      b.distance = distance, b.line = l;
      blended.push_back(b);
    } else if (auto* p = dynamic_cast<ui::UIPanel*>(&c)) {
      Blended b;
      b.layer = p->ui() ? p->ui()->sortingLayerID : 0;
      b.order = p->appliedSortingOrder(), b.distance = distance, b.panel = p;
      blended.push_back(b);
    }
  });
  // Opaque meshes go first, since the blended things behind them are hidden by the depth they
  // write.
  for (const MeshDraw& d : opaque) DrawMesh(view, d, false);
  // Far to near within one order of one layer, as blending needs.
  std::stable_sort(blended.begin(), blended.end(), [](const Blended& a, const Blended& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    return a.distance > b.distance;
  });
  for (const Blended& b : blended) {
    if (b.line)
      DrawLine(view, *b.line);
    else if (b.panel)
      DrawPanel(view, *b.panel);
    else
      DrawMesh(view, b.mesh, true);
  }
}

Image SceneRenderer::DrawScreen() {
  auto& app = Application::Instance();
  Frame frame(app.screenWidth(), app.screenHeight());
  frame.Clear(Color{0, 0, 0, 1});
  std::vector<const Camera*> cameras;
  SceneManager::Instance().ForEachComponent([&](Component& c) {
    auto* cam = dynamic_cast<Camera*>(&c);
    if (cam && cam->enabled() && !cam->IsDestroyed() && cam->gameObject()->activeInHierarchy())
      cameras.push_back(cam);
  });
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  // Only the camera with the lowest depth clears to its background; the others draw over the
  // picture so far.
  for (size_t i = 0; i < cameras.size(); ++i) DrawCamera(*cameras[i], frame, i == 0);
  auto& root = ui::UIRoot::Instance();
  UiPlacement stage;
  stage.scale = root.contentScaleFactor();
  PaintUi(frame, root, stage);
  return frame.TakeImage();
}

Image SceneRenderer::DrawCameraImage(const Camera& camera) {
  auto& app = Application::Instance();
  Frame frame(app.screenWidth(), app.screenHeight());
  DrawCamera(camera, frame, true);
  return frame.TakeImage();
}

}  // namespace engine
