// Script bindings of the world map: the grid and its rectangles, screens and views, grid
// objects and the ground editors under "Host", and the engine camera the grid measures.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/snapshot.h"
#include "engine/ui/g_component.h"
#include "host/presentation/bind_properties.h"
#include "host/script/bind_support.h"
#include "host/script/script_ref.h"
#include "host/worldmap/grid_editor_mgr.h"
#include "host/worldmap/grid_object.h"
#include "host/worldmap/grid_ui_mgr.h"
#include "host/worldmap/rect_iter.h"
#include "host/worldmap/screen_mgr.h"
#include "host/worldmap/view_mgr.h"
#include "host/worldmap/world_map_mgr.h"

namespace host {

namespace py = pybind11;
using script::def_instance;
using script::Ref;
// Gives scripts access to the live world-map state instead of copies of it, with C++
// out-parameters turned into returned tuples. Engine objects travel as Ref handles that are
// resolved with Live() on use, while views, editors and grid objects are handed out as plain
// pointers under kRef. Under that policy Python neither deletes the object nor keeps it alive; the
// pybind11 default for a pointer returned by a method would take ownership and delete a pooled
// record. Scripts size the grid with Init, measure it with InitScreen, and then call
// UpdateCameraPosition as the camera moves.
constexpr auto kRef = py::return_value_policy::reference;

namespace {

// The argument may be null, as when the GetLive() of a grid object finds its scene object gone, so
// callers pass the pointer on without testing it first.
py::object GameObjectToScript(engine::GameObject* go) {
  return script::GameObjectOrNone(go);
}

void BindCamera(py::module_& m) {
  using engine::Camera;
  py::class_<Ref<Camera>> cam(m, "Camera");
  // Binds one data member as a read-write property. The inner lambdas capture f by value because
  // they outlive this call, whereas cam is used only while binding and can be captured by
  // reference. Reading a member through a pointer yields an lvalue, so its decltype is a reference
  // such as float&; stripping that lets the setter take a plain float from Python.
  auto field = [&](const char* name, auto Camera::*f, const char* doc) {
    cam.def_property(
        name, [f](const Ref<Camera>& c) { return c.Live().*f; },
        [f](const Ref<Camera>& c, std::remove_reference_t<decltype(c.Live().*f)> v) {
          c.Live().*f = v;
        },
        doc);
  };
  field("fieldOfView", &Camera::fieldOfView, "Vertical field of view in degrees.");
  field("orthographic", &Camera::orthographic, "Orthographic instead of perspective.");
  field("orthographicSize", &Camera::orthographicSize, "Half the orthographic view's height.");
  field("nearClipPlane", &Camera::nearClipPlane, "Distance of the near plane.");
  field("farClipPlane", &Camera::farClipPlane, "Distance of the far plane.");
  field("cullingMask", &Camera::cullingMask, "Layers drawn, one bit per layer.");
  field("backgroundColor", &Camera::backgroundColor, "What pictures show where nothing is drawn.");
  cam.def_property_readonly(
         "gameObject",
         [](const Ref<Camera>& c) { return GameObjectToScript(c.Live().gameObject()); },
         "The camera's scene object.")
      .def(
          "ScreenPointToRay",
          [](const Ref<Camera>& c, engine::Vector3 p) {
            // The ray is split into two vectors because no Python class for Ray is bound here;
            // scripts unpack it as origin, direction.
            engine::Ray r = c.Live().ScreenPointToRay(p);
            return py::make_tuple(r.origin, r.direction);
          },
          "The ray (origin, direction) from the near plane through a screen point in pixels.")
      .def(
          "WorldToScreenPoint",
          [](const Ref<Camera>& c, engine::Vector3 p) { return c.Live().WorldToScreenPoint(p); },
          "Screen pixels (from the bottom-left) and the distance from the camera of a point.")
      .def(
          "ScreenToWorldPoint",
          [](const Ref<Camera>& c, engine::Vector3 p) { return c.Live().ScreenToWorldPoint(p); },
          "The scene point under a screen point at distance z from the camera.")
      .def(
          "RenderToPNG",
          [](const Ref<Camera>& c, const std::string& path) {
            return engine::Snapshots::WriteCamera(c.Live(), path);
          },
          py::arg("path"), "Draws the camera's view now into a PNG file; False if not written.");
  script::ComponentTable::Instance().Register<Camera>("Camera");
}

// Several grid fields appear under two names. The lower-case name can be written, while the
// capitalised one, bound through ro below, only reads the same member. A script that sets
// view_side_grid_cnt to 20 therefore reads 20 from ViewSideGridCnt at once, without Init having
// run.
void BindGrid(py::module_& m) {
  py::class_<WorldMapMgr> w(m, "WorldMapMgr");
  def_instance<WorldMapMgr>(w);
  w.def_readwrite("world_map_side_grid_cnt", &WorldMapMgr::world_map_side_grid_cnt)
      .def_readwrite("view_side_grid_cnt", &WorldMapMgr::view_side_grid_cnt)
      .def_readwrite("world_map_side_view_cnt", &WorldMapMgr::world_map_side_view_cnt)
      .def_readwrite("center_delta", &WorldMapMgr::center_delta)
      .def_readwrite("camera_max_y", &WorldMapMgr::camera_max_y)
      .def_readwrite("screen_grid_x", &WorldMapMgr::screen_grid_x)
      .def_readwrite("screen_grid_y", &WorldMapMgr::screen_grid_y)
      .def("Init", &WorldMapMgr::Init, "Sets the tiles per side of the world and of a view.")
      .def(
          "InitScreen",
          [](WorldMapMgr& self, const Ref<engine::Camera>& camera) {
            // The handle is resolved here, so InitScreen receives a plain reference to the camera
            // and not the script's handle.
            self.InitScreen(camera.Live());
          },
          "Measures the ground the camera sees, in its reference pose.")
      .def("UpdateCameraPosition", &WorldMapMgr::UpdateCameraPosition,
           "Moves the centre tile after the camera and refreshes the screen.")
      .def("GridPosToIndex", &WorldMapMgr::GridPosToIndex, "Tile index of a tile.")
      .def(
          "GridIndexToPos",
          [](const WorldMapMgr& self, int32_t index) {
            // Python integers cannot be changed through a reference, so the out-parameters land in
            // locals and return as a tuple. The same pattern serves GridPosToGfxXYZ and IterNext
            // below.
            int32_t x = 0, y = 0;
            self.GridIndexToPos(index, x, y);
            return py::make_tuple(x, y);
          },
          "The tile (grid_x, grid_y) of a tile index.")
      .def("GridToView", &WorldMapMgr::GridToView, "View coordinate of a grid coordinate.")
      .def("ViewPosToIndex", &WorldMapMgr::ViewPosToIndex, "View index of a view.")
      .def("GridPosToOffsetIndexInView", &WorldMapMgr::GridPosToOffsetIndexInView,
           "Offset of a tile inside its view.")
      .def("GridObjectToKey", &WorldMapMgr::GridObjectToKey,
           "64-bit key of a tile and a string id.")
      .def(
          "GridPosToGfxXYZ",
          [](const WorldMapMgr& self, int32_t gx, int32_t gy) {
            float x = 0, y = 0, z = 0;
            self.GridPosToGfxXYZ(gx, gy, x, y, z);
            return py::make_tuple(x, y, z);
          },
          "Scene point (x, y, z) of a tile's anchor corner.")
      .def("IsInScreen", &WorldMapMgr::IsInScreen, "The tile lies within the screen's extents.")
      .def_property("GridSize", &WorldMapMgr::GridSize, &WorldMapMgr::SetGridSize,
                    "Tile edge length in scene units.");
  // Accepts int32_t members only; a field of another type needs its own property. As in
  // BindCamera, the member pointer is captured by value because the getter runs long after this
  // function has returned.
  auto ro = [&](const char* name, int32_t WorldMapMgr::*f, const char* doc) {
    w.def_property_readonly(
        name, [f](const WorldMapMgr& s) { return s.*f; }, doc);
  };
  ro("WorldMapSideGridCnt", &WorldMapMgr::world_map_side_grid_cnt, "Tiles per side of the world.");
  ro("ViewSideGridCnt", &WorldMapMgr::view_side_grid_cnt, "Tiles per side of a view.");
  ro("DeviceWidthPointCnt", &WorldMapMgr::device_width_point_cnt, "Measured screen width.");
  ro("DeviceHeightPointCnt", &WorldMapMgr::device_height_poing_cnt, "Measured screen height.");
  ro("ScreenHalfWidthGridCnt", &WorldMapMgr::screen_half_width_grid_cnt,
     "Half the visible extent along grid x.");
  ro("ScreenHalfHeightGridCnt", &WorldMapMgr::screen_half_height_grid_cnt,
     "Half the visible extent along grid y.");
  ro("ScreenCenterGridX", &WorldMapMgr::screen_grid_x, "Grid x of the centre tile.");
  ro("ScreenCenterGridY", &WorldMapMgr::screen_grid_y, "Grid y of the centre tile.");

  // Scripts may construct their own RectIter or use the shared Instance. The iteration position is
  // stored in the rectangle itself, so a loop started on the shared one while another is still
  // running over it disturbs the outer loop; nested loops need separate objects. Bounds are
  // inclusive at both ends: Left 3 and Right 7 cover five tiles, Right - Left + 1.
  py::class_<RectIter> r(m, "RectIter");
  r.def(py::init<>(), "An empty rectangle.")
      .def_property_readonly_static(
          "Instance", [](py::object) -> RectIter& { return RectIter::Instance(); }, kRef,
          "The shared rectangle for scripts.")
      .def_readwrite("iter_x", &RectIter::iter_x)
      .def_readwrite("iter_y", &RectIter::iter_y)
      .def_readwrite("is_end", &RectIter::is_end)
      .def("Reset", &RectIter::Reset, "Rectangle around a centre, clipped to the world.")
      .def("ResetRing", &RectIter::ResetRing, "Square rectangle of a ring count around a centre.")
      .def("BeginIter", &RectIter::BeginIter, "Starts an iteration at the first tile.")
      .def(
          "IterNext",
          [](RectIter& self) {
            // The flag comes first and has to be tested before the coordinates are used. If
            // IterNext leaves x and y untouched at the end, the tuple is (False, 0, 0), and the
            // zeros alone cannot be told from a tile at the origin.
            int32_t x = 0, y = 0;
            bool ok = self.IterNext(x, y);
            return py::make_tuple(ok, x, y);
          },
          "The next tile as (found, x, y), row by row.")
      .def("IsInRange", &RectIter::IsInRange, "The tile lies in the rectangle.")
      .def("IsEmpty", &RectIter::IsEmpty, "The rectangle is empty.")
      .def("SetEmpty", &RectIter::SetEmpty, "Makes the rectangle empty.")
      .def("Assign", &RectIter::Assign, "Copies another rectangle's bounds.")
      .def_property_readonly(
          "Left", [](const RectIter& s) { return s.left; }, "Smallest grid x.")
      .def_property_readonly(
          "Right", [](const RectIter& s) { return s.right; }, "Largest grid x.")
      .def_property_readonly(
          "Top", [](const RectIter& s) { return s.top; }, "Smallest grid y.")
      .def_property_readonly(
          "Bottom", [](const RectIter& s) { return s.bottom; }, "Largest grid y.");
}

void BindScreenAndViews(py::module_& m) {
  // The centre is read-only for scripts, but screen_rect is the manager's own rectangle and not a
  // copy. Calling Reset, SetEmpty or BeginIter on it changes what the manager holds. To iterate or
  // alter the area privately, a script creates a RectIter and copies the bounds with Assign.
  py::class_<ScreenMgr> s(m, "ScreenMgr");
  def_instance<ScreenMgr>(s);
  s.def_readonly("screen_center_grid_x", &ScreenMgr::screen_center_grid_x)
      .def_readonly("screen_center_grid_y", &ScreenMgr::screen_center_grid_y)
      .def_property_readonly(
          "screen_rect", [](ScreenMgr& self) -> RectIter& { return self.screen_rect; }, kRef,
          "Tiles that have a ground editor.")
      .def_property("ExtendRingCnt", &ScreenMgr::ExtendRingCnt, &ScreenMgr::SetExtendRingCnt,
                    "Margin in tiles around the measured screen.")
      .def("UpdateScreen", &ScreenMgr::UpdateScreen,
           "Fills and releases the tiles after a centre move.")
      .def_property_readonly(
          "GridEditorCnt",
          [](const ScreenMgr& self) { return static_cast<int>(self.grid_editor_dict.size()); },
          "Number of tiles with a ground editor.");

  py::class_<View> v(m, "View");
  v.def(
       "AddGridUI",
       [](View& self, int32_t x, int32_t y, int32_t id, int32_t dx, int32_t dz, int32_t end_time,
          int32_t order) -> py::object {
         // There are two ways to end up without a component: no label was made, or the label has
         // no UI. Both give None, so a script cannot tell them apart. The lambda states py::object
         // as its return type because its branches return different Python types.
         GridUI* ui = self.AddGridUI(x, y, id, dx, dz, end_time, order);
         engine::ui::GComponent* com = ui ? ui->UI() : nullptr;
         if (!com) return py::none();
         // The component is wrapped as a handle to its base type, GObject, so the script receives
         // a generic UI object handle and not one typed as a component.
         return py::cast(Ref<engine::ui::GObject>{com});
       },
       "Places a label on a tile; its UI component, or None.")
      .def("RemoveGridUI", &View::RemoveGridUI, "Removes a tile's label of a UI component.")
      .def("AddGridObject", &View::AddGridObject, kRef,
           "Places an object of a template on a tile; the object, or None.")
      .def("RemoveGridObject", &View::RemoveGridObject, "Removes a tile's object of a template.")
      .def("Reset", &View::Reset, "Sets the view coordinates.")
      .def("Clear", &View::Clear, "Returns every label and object to its pool.")
      .def_property_readonly(
          "ViewX", [](const View& s) { return s.view_x; }, "View x.")
      .def_property_readonly(
          "ViewY", [](const View& s) { return s.view_y; }, "View y.")
      .def_property_readonly(
          "GridObjectCnt",
          [](const View& s) { return static_cast<int>(s.grid_object_dict.size()); },
          "Number of objects in the view.");

  // Views come back as unowned pointers, so a View kept in a script variable does not hold the
  // view open. After RemoveView, ask GetView again instead of using the old variable.
  py::class_<ViewMgr> vm(m, "ViewMgr");
  def_instance<ViewMgr>(vm);
  vm.def("AddView", &ViewMgr::AddView, kRef, "Opens the view at view coordinates.")
      .def("RemoveView", &ViewMgr::RemoveView, "Clears and closes a view.")
      .def("GetView", &ViewMgr::GetView, kRef, "The open view, or None.")
      .def_property_readonly("ViewCnt", &ViewMgr::ViewCnt, "Number of open views.");
}

void BindGridObjects(py::module_& m) {
  // The values are not exported to the module, so scripts write GridObjectPos.quad_0. Decoration
  // slots store their position as a plain number instead, quarter q as q + 2: the first quarter is
  // 2 and the last is 5. Convert the enum value with int() before comparing it with a slot.
  py::enum_<GridObjectPos>(m, "GridObjectPos")
      .value("zero", GridObjectPos::zero)
      .value("half", GridObjectPos::half)
      .value("quad_0", GridObjectPos::quad_0)
      .value("quad_1", GridObjectPos::quad_1)
      .value("quad_2", GridObjectPos::quad_2)
      .value("quad_3", GridObjectPos::quad_3);

  // Tile, template and scene object are read-only here because they describe where the object has
  // been placed; a script moves it with Reset. ParmInt is the one value that scripts set directly.
  py::class_<GridObject> o(m, "GridObject");
  o.def_property_readonly(
       "GridX", [](const GridObject& s) { return s.grid_x; }, "Tile grid x.")
      .def_property_readonly(
          "GridY", [](const GridObject& s) { return s.grid_y; }, "Tile grid y.")
      .def_property_readonly(
          "ABPathStringID", [](const GridObject& s) { return s.ab_path_string_id; },
          "String id of the template path.")
      .def_property_readonly(
          "GO", [](const GridObject& s) { return GameObjectToScript(s.go.GetLive()); },
          "The scene object.")
      .def_property("ParmInt", &GridObject::ParmInt, &GridObject::SetParmInt,
                    "A number for scripts.")
      .def("Reset", &GridObject::Reset, "Places the object on a tile.")
      .def("Clear", &GridObject::Clear, "Parks the object at the root's origin.");

  py::class_<GridObjectMgr> g(m, "GridObjectMgr");
  def_instance<GridObjectMgr>(g);
  // The returned object stays under C++ control, and dropping the Python variable does not give it
  // back. Whoever takes an object directly from this pool has to return it with
  // BackGridObjectToPool.
  g.def("GetGridObjectFromPool", &GridObjectMgr::GetGridObjectFromPool, kRef,
        "An object of a template placed on a tile.")
      .def("BackGridObjectToPool", &GridObjectMgr::BackGridObjectToPool,
           "Returns an object to its template's pool.")
      .def_property_readonly(
          "GridObjectRoot", [](GridObjectMgr& s) { return GameObjectToScript(s.GridObjectRoot()); },
          "The parent of every grid object.");
}

void BindGround(py::module_& m) {
  // The string id and position may be edited, but grid_object may not: the editor tests it for
  // null to decide whether its own matching pool record is in use. Edits take effect when the slot
  // is next shown, so SetShowGridType(False) followed by SetShowGridType(True) swaps the old
  // object for one of the new id. A slot whose id is 0 is skipped.
  py::class_<GridDecorateInfo>(m, "GridDecorateInfo")
      .def(py::init<>(), "An empty decoration slot.")
      .def_readwrite("grid_decorate_string_id", &GridDecorateInfo::grid_decorate_string_id)
      .def_readwrite("grid_decorate_pos_enum", &GridDecorateInfo::grid_decorate_pos_enum)
      .def_property_readonly(
          "grid_object", [](const GridDecorateInfo& s) { return s.grid_object; }, kRef,
          "The placed object, or None.");

  // Editors are pooled, so one given back can later stand for another tile, and a script should
  // drop its variable at that point. Call Clear before Reset on an editor that still holds
  // objects, because Reset overwrites the placement records without returning them. Hiding keeps a
  // slot's id so that it can be shown again, whereas Clear empties each slot that holds an object.
  py::class_<GridEditor> e(m, "GridEditor");
  e.def_property_readonly(
       "Grid_X", [](const GridEditor& s) { return s.grid_x; }, "Tile grid x.")
      .def_property_readonly(
          "Grid_Y", [](const GridEditor& s) { return s.grid_y; }, "Tile grid y.")
      .def_property_readonly(
          "grid_decorate_info",
          [](GridEditor& s) {
            py::list out;
            // The loop variable must be a reference, since its address is what Python keeps. The
            // list is new on each read, so appending to it changes nothing in the editor, but
            // writing to an element changes the real slot. Empty slots are included, and the
            // elements do not keep the editor alive.
            for (GridDecorateInfo& d : s.grid_decorate_info) out.append(py::cast(&d, kRef));
            return out;
          },
          "The decoration slots.")
      .def("Reset", &GridEditor::Reset, "Takes a tile and places its decorations.")
      .def("Clear", &GridEditor::Clear, "Gives the decorations back.")
      .def("SetShowGridType", &GridEditor::SetShowGridType, "Shows or hides the decorations.");

  py::class_<GridEditorMgr> g(m, "GridEditorMgr");
  def_instance<GridEditorMgr>(g);
  // Set the block size first: ShowSurface does nothing while square_grid is 0. Area order matters
  // too. Decorations follow the next-to-last registered area and need at least two, while a
  // surface comes from the first area containing the block's corner tile. A link key holds the
  // quarter above the low byte, so value 3 in quarter 2 is 2 * 256 + 3 = 515. SurfaceOffset widens
  // only the right and bottom edges: with blocks of 10 tiles, columns 25 to 47 need blocks 2 to 4,
  // and an offset of 3 extends that to 5.
  g.def_readwrite("square_grid", &GridEditorMgr::square_grid)
      .def_readwrite("surface_prefab_ab_prefix", &GridEditorMgr::surface_prefab_ab_prefix)
      .def("InitSurface", &GridEditorMgr::InitSurface,
           "Sets the block size and the surface templates' path prefix.")
      .def("RegResourceType", &GridEditorMgr::RegResourceType,
           "Registers a resource area and loads its surface pieces.")
      .def("RegGridDecorateLinkToStringID", &GridEditorMgr::RegGridDecorateLinkToStringID,
           "Sets a decoration link key's template path string id.")
      .def_property("SurfaceOffset", &GridEditorMgr::SurfaceOffset,
                    &GridEditorMgr::SetSurfaceOffset, "Extra tiles when choosing blocks.")
      .def_property_readonly(
          "GridSurfaceRoot",
          [](GridEditorMgr& s) { return GameObjectToScript(s.GridSurfaceRoot()); },
          "The parent of the shown surfaces.")
      .def(
          "GetGridDecorateOfStringID",
          [](GridEditorMgr& self, int32_t x, int32_t y) {
            std::array<GridDecorateInfo, GridEditor::MAX_DECORATE> list{};
            // The count is either 4 or 0. It is 0 for a tile inside the reference area, with fewer
            // than two areas, or when any quarter's link is missing; the last case also writes an
            // error line.
            int32_t n = self.GetGridDecorateOfStringID(x, y, list);
            py::list out;
            // Stops at n because later entries are only defaults. The pairs are plain numbers
            // copied out of a local array, so they stay valid after the call and changing them
            // affects no editor, unlike the slots from grid_decorate_info.
            for (int32_t i = 0; i < n; ++i)
              out.append(
                  py::make_tuple(list[i].grid_decorate_string_id, list[i].grid_decorate_pos_enum));
            return out;
          },
          "A tile's decorations as (string id, pos enum) pairs.")
      .def("GetGridEditorFromPool", &GridEditorMgr::GetGridEditorFromPool, kRef,
           "A ground editor for a tile, its decorations placed.")
      .def("BackGridEditorToPool", &GridEditorMgr::BackGridEditorToPool,
           "Removes an editor's decorations and pools it.")
      .def("ShowSurface", &GridEditorMgr::ShowSurface,
           "Makes the shown surfaces match a rectangle.")
      .def_property_readonly(
          "ShownSurfaceCnt",
          [](const GridEditorMgr& s) { return static_cast<int>(s.grid_surface_show.size()); },
          "Number of surfaces shown.");
}

}  // namespace

// Camera is bound before the grid and RectIter before the screen because pybind11 writes type
// names into a method's signature text when def runs, and a type not yet bound appears under its
// C++ name. Calls look types up when they happen, so View.AddGridObject can return a GridObject
// although that class is bound in a later step. All steps must have run before scripts use the
// module.
void bind_worldmap(py::module_& m) {
  BindCamera(m);
  BindGrid(m);
  BindScreenAndViews(m);
  BindGridObjects(m);
  BindGround(m);
}

}  // namespace host
