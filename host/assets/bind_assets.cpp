// Script bindings of the asset layer. Engine archives, assets and scene objects cross as
// weak references: touching one that was unloaded raises a script error.
#include "host/assets/bind_assets.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "engine/assets/asset_store.h"
#include "engine/assets/loaded_assets.h"
#include "engine/assets/prefab.h"
#include "engine/render/material.h"
#include "host/assets/asset_bundle_loading.h"
#include "host/assets/gc_prefab.h"
#include "host/assets/gc_scene_mgr.h"
#include "host/assets/gc_screen_transition.h"
#include "host/assets/bind_request_dispatchers.h"
#include "host/frame/gc_help.h"
#include "host/script/bind_support.h"
#include "host/script/delegate_bridge.h"
#include "host/script/script_ref.h"

namespace host {

namespace py = pybind11;
using script::def_callback_field;
using script::def_instance;
using script::Ref;

namespace {

// The free "context" slot: any script object, released under the interpreter lock.
template <class T, class Cls>
void def_context(Cls& cls) {
  // The property is built by hand because the slot is a shared_ptr<void>, which pybind11 cannot
  // convert. Only this getter and setter know that the pointer really leads to a heap-allocated
  // py::object.
  cls.def_property(
      "context",
      [](const T& self) -> py::object {
        // An empty slot reads as None, which is also how the setter stores None, so a script gets
        // back what it assigned in both cases.
        if (!self.context) return py::none();
        // This cast holds only while the setter below is the sole writer. Host code that stored
        // another type in context would make this read invalid.
        return *static_cast<py::object*>(self.context.get());
      },
      [](T& self, py::object v) {
        if (v.is_none()) {
          // Clearing the slot drops this owner of the old holder. If it was the last one, the
          // deleter given below runs and releases the script object.
          self.context = nullptr;
          return;
        }
        // The deleter travels with the shared_ptr, so the object is destroyed correctly although
        // the static type is void, even when the last owner is host code that knows nothing of
        // Python.
        self.context = std::shared_ptr<void>(new py::object(std::move(v)), [](void* p) {
          // After the interpreter is gone the reference can only be dropped.
          if (!Py_IsInitialized()) return;
          // The last owner may let go on a path that does not hold the interpreter lock, and
          // changing a Python reference count without it corrupts the interpreter. Acquiring again
          // is harmless when the setter was called from script, because the acquire nests.
          py::gil_scoped_acquire gil;
          delete static_cast<py::object*>(p);
        });
      },
      "Free for the caller.");
}

// Picks the script class from the object's runtime type, since the engine hands out base Asset
// pointers. A Texture returned by LoadAsset thus arrives in script with width and height, while a
// kind not listed here arrives as a plain Asset with the common members only. Null becomes None.
// If one listed engine class ever derives from another, the derived one has to be tested first.
py::object AssetToScript(engine::Asset* a) {
  if (!a) return py::none();
  if (auto* p = dynamic_cast<engine::Prefab*>(a)) return py::cast(Ref<engine::Prefab>{p});
  if (auto* t = dynamic_cast<engine::Texture*>(a)) return py::cast(Ref<engine::Texture>{t});
  if (auto* m = dynamic_cast<engine::Material*>(a)) return py::cast(Ref<engine::Material>{m});
  if (auto* b = dynamic_cast<engine::BytesAsset*>(a)) return py::cast(Ref<engine::BytesAsset>{b});
  return py::cast(Ref<engine::Asset>{a});
}

// The wrapper holds a weak reference, so a script that keeps it does not keep the archive open.
// Null, the host's answer for a failed load, turns into None.
py::object BundleToScript(engine::AssetBundle* ab) {
  if (!ab) return py::none();
  return py::cast(Ref<engine::AssetBundle>{ab});
}

// Reverse of BundleToScript. The result is either null, for None, or an archive that is open at
// this moment: Live() raises for one that was unloaded, and the cast raises for an object of
// another class. Host methods called with it therefore never start on a stale archive.
engine::AssetBundle* BundleFromScript(py::handle h) {
  if (h.is_none()) return nullptr;
  return &h.cast<const Ref<engine::AssetBundle>&>().Live();
}

// T has to name the exact wrapper class of the handle. The Ref classes are registered with no base
// class, so a Ref of Prefab does not convert to a Ref of Asset even though the engine types are
// related.
template <class T>
engine::Asset* AssetFromScript(py::handle h) {
  if (h.is_none()) return nullptr;
  return &h.cast<const Ref<T>&>().Live();
}

// Tries the wrapper classes one by one because they share no registered base. A new asset class
// needs a branch here and one in AssetToScript, or scripts could receive it but not pass it back.
engine::Asset* AnyAssetFromScript(py::handle h) {
  if (h.is_none()) return nullptr;
  if (py::isinstance<Ref<engine::Prefab>>(h)) return AssetFromScript<engine::Prefab>(h);
  if (py::isinstance<Ref<engine::Texture>>(h)) return AssetFromScript<engine::Texture>(h);
  if (py::isinstance<Ref<engine::Material>>(h)) return AssetFromScript<engine::Material>(h);
  if (py::isinstance<Ref<engine::BytesAsset>>(h)) return AssetFromScript<engine::BytesAsset>(h);
  // Reached by plain Asset wrappers and by foreign objects; for the latter the cast raises a
  // script error.
  return AssetFromScript<engine::Asset>(h);
}

// Adds the members that each asset class needs. They are repeated per class instead of inherited
// because the wrappers have no common script base.
template <class T, class Cls>
void def_asset_common(Cls& cls) {
  // name goes through Live() and raises once the asset is gone, whereas alive can be asked at that
  // point. Equality compares the weak references, because AssetToScript builds a new wrapper on
  // each call and Python identity would tell two wrappers of one asset apart.
  cls.def_property_readonly(
         "name", [](const Ref<T>& r) { return r.Live().name(); }, "The asset's name.")
      .def_property_readonly("alive", &Ref<T>::alive, "Whether the object still exists.")
      .def("__eq__", [](const Ref<T>& a, const Ref<T>& b) { return a.ref == b.ref; });
}

// Registers the weak wrappers that the converters above produce. Until these classes exist,
// py::cast of a Ref fails, so this has to run before a script can call a binding that returns an
// asset or archive.
void BindEngineAssets(py::module_& m) {
  py::class_<Ref<engine::Asset>> asset(m, "Asset");
  def_asset_common<engine::Asset>(asset);
  py::class_<Ref<engine::Prefab>> prefab(m, "Prefab");
  def_asset_common<engine::Prefab>(prefab);
  prefab.def(
      "Instantiate",
      [](const Ref<engine::Prefab>& r, py::object parent) {
        // None gives a null parent. A parent that was destroyed raises here, and an unloaded
        // template raises at the next statement, in both cases before a scene object has been
        // made.
        engine::GameObject* p =
            parent.is_none() ? nullptr : &parent.cast<const Ref<engine::GameObject>&>().Live();
        engine::GameObject* go = r.Live().Instantiate(p);
        // Importing the module makes sure the GameObject wrapper is registered; without that the
        // cast below would raise for an unknown type if the script had not imported Engine itself.
        // Repeated imports are cheap, since Python returns the module it already has.
        py::module_::import("Engine");  // scene objects are the Engine module's type
        return py::cast(Ref<engine::GameObject>{go});
      },
      py::arg("parent") = py::none(), "Makes a scene object from the template.");
  py::class_<Ref<engine::Texture>> tex(m, "Texture");
  def_asset_common<engine::Texture>(tex);
  tex.def(py::init([](const std::string& name, int w, int h) {
       // The store receives ownership through the unique_ptr and the script gets only a weak
       // reference. Dropping the script object therefore does not free the texture; UnloadAsset is
       // the script's way to give it up.
       auto* t = engine::AssetStore::Instance().Add(std::make_unique<engine::Texture>(name, w, h));
       return Ref<engine::Texture>{static_cast<engine::Texture*>(t)};
     }))
      .def_property_readonly(
          "width", [](const Ref<engine::Texture>& r) { return r.Live().width(); },
          "Width in pixels.")
      .def_property_readonly(
          "height", [](const Ref<engine::Texture>& r) { return r.Live().height(); },
          "Height in pixels.");
  py::class_<Ref<engine::Material>> mat(m, "Material");
  def_asset_common<engine::Material>(mat);
  mat.def(py::init([](const std::string& name, const std::string& shader) {
            auto* a = engine::AssetStore::Instance().Add(
                std::make_unique<engine::Material>(name, shader));
            // Same ownership as for Texture: the store owns the material. The static_cast is valid
            // because the pointer refers to the Material built just above.
            return Ref<engine::Material>{static_cast<engine::Material*>(a)};
          }),
          py::arg("name"), py::arg("shader") = "")
      .def(
          "SetFloat",
          [](const Ref<engine::Material>& r, const std::string& k, float v) {
            r.Live().SetFloat(k, v);
          },
          "Sets a float property.")
      .def(
          "GetFloat",
          [](const Ref<engine::Material>& r, const std::string& k) { return r.Live().GetFloat(k); },
          "A float property.")
      .def(
          "SetColor",
          [](const Ref<engine::Material>& r, const std::string& k, engine::Color c) {
            r.Live().SetColor(k, c);
          },
          "Sets a colour property.")
      .def(
          "GetColor",
          [](const Ref<engine::Material>& r, const std::string& k) { return r.Live().GetColor(k); },
          "A colour property.")
      .def(
          "SetTexture",
          [](const Ref<engine::Material>& r, const std::string& k, py::object t) {
            // None passes null to the engine. A stale texture raises while the arguments are
            // evaluated, so the material keeps its former value.
            r.Live().SetTexture(
                k, t.is_none() ? nullptr : &t.cast<const Ref<engine::Texture>&>().Live());
          },
          "Sets a texture property.")
      .def(
          "GetTexture",
          [](const Ref<engine::Material>& r, const std::string& k) {
            // Goes through AssetToScript so that an unset property reads as None and a texture
            // keeps its script class.
            return AssetToScript(r.Live().GetTexture(k));
          },
          "A texture property.");
  py::class_<Ref<engine::BytesAsset>> bytes(m, "TextAsset");
  def_asset_common<engine::BytesAsset>(bytes);
  bytes.def_property_readonly(
      "bytes",
      [](const Ref<engine::BytesAsset>& r) {
        // py::bytes copies the data, so the script's value outlives the asset. Passing the size
        // keeps zero bytes inside the data, which a plain C string conversion would cut off.
        const auto& b = r.Live().bytes();
        return py::bytes(reinterpret_cast<const char*>(b.data()), b.size());
      },
      "The asset's bytes.");
  m.def(
      "UnloadAsset",
      [](py::object a) {
        // None is ignored, but a wrapper whose asset is already gone raises inside the conversion,
        // so unloading the same asset twice is an error in script unless alive is checked first.
        if (engine::Asset* x = AnyAssetFromScript(a)) engine::AssetStore::Instance().Unload(x);
      },
      "Unloads an asset loaded from an archive.");

  // All members but alive and equality go through Live(), so after Unload the wrapper can still be
  // compared and asked whether it is alive, and the rest raises.
  py::class_<Ref<engine::AssetBundle>>(m, "AssetBundle")
      .def_property_readonly("alive", &Ref<engine::AssetBundle>::alive,
                             "Whether the archive is still open.")
      .def_property_readonly(
          "path", [](const Ref<engine::AssetBundle>& r) { return r.Live().path(); },
          "The archive's path.")
      .def(
          "GetAllAssetNames",
          [](const Ref<engine::AssetBundle>& r) { return r.Live().GetAllAssetNames(); },
          "Names of the archive's assets.")
      .def(
          "GetAllScenePaths",
          [](const Ref<engine::AssetBundle>& r) { return r.Live().GetAllScenePaths(); },
          "Paths of the archive's scenes.")
      .def(
          "Contains",
          [](const Ref<engine::AssetBundle>& r, const std::string& n) {
            return r.Live().Contains(n);
          },
          "Whether the archive holds an asset.")
      .def(
          "LoadAsset",
          [](const Ref<engine::AssetBundle>& r, const std::string& n) {
            // A null result becomes None here, not an error, so the script has to test for it.
            return AssetToScript(r.Live().LoadAsset(n));
          },
          "Loads an asset of the archive.")
      .def(
          "Unload", [](const Ref<engine::AssetBundle>& r, bool all) { r.Live().Unload(all); },
          "Unloads the archive, optionally with its loaded objects.")
      .def("__eq__", [](const Ref<engine::AssetBundle>& a, const Ref<engine::AssetBundle>& b) {
        // Two reads of the same archive yield two wrapper objects; comparing the weak references
        // makes them equal.
        return a.ref == b.ref;
      });
}

void BindRecords(py::module_& m) {
  // None is a Python keyword, so scripts reach that member with getattr or through __members__ and
  // not with a dot. The same goes for TextureType below.
  py::enum_<LoadPrefabType>(m, "LoadPrefabType")
      .value("None", LoadPrefabType::None)
      .value("LoadPrefab_Preload", LoadPrefabType::LoadPrefab_Preload)
      .value("LoadPrefab_NeedUnloadTrue", LoadPrefabType::LoadPrefab_NeedUnloadTrue)
      .value("LoadPrefab_RunTime", LoadPrefabType::LoadPrefab_RunTime);
  py::enum_<TextureType>(m, "TextureType")
      .value("None", TextureType::None)
      .value("TotalTexturePoinCount", TextureType::TotalTexturePoinCount)
      .value("AloneTexturePoinCount", TextureType::AloneTexturePoinCount)
      .value("ShareTexturePoinCount", TextureType::ShareTexturePoinCount);

  // The shared_ptr holder lets a script and the host own one record together, so a record kept by
  // a script stays valid after the host lets go of it. The archive itself is not kept open by
  // this: it crosses as a weak wrapper, and each method taking one raises for a closed archive
  // before the host code runs.
  py::class_<GCAssetBundle, std::shared_ptr<GCAssetBundle>>(m, "GCAssetBundle")
      .def(py::init<std::string>())
      .def_property_readonly("Path", &GCAssetBundle::Path, "The archive's path.")
      .def_property("RefCount", &GCAssetBundle::RefCount, &GCAssetBundle::SetRefCount,
                    "How many users hold the archive.")
      .def_property_readonly("TexturePointCount", &GCAssetBundle::TexturePointCount,
                             "Texture points of the archive.")
      .def_property(
          "NeedUnloadAB", [](const GCAssetBundle& b) { return BundleToScript(b.NeedUnloadAB()); },
          [](GCAssetBundle& b, py::object ab) { b.SetNeedUnloadAB(BundleFromScript(ab)); },
          "The archive to unload once loading is done.")
      .def_property("LoadType", &GCAssetBundle::LoadType, &GCAssetBundle::SetLoadType,
                    "How the archive was loaded.")
      .def(
          "LoadAllAssetAndSaveAsset",
          [](GCAssetBundle& b, py::object ab) { b.LoadAllAssetAndSaveAsset(BundleFromScript(ab)); },
          "Loads every asset and keeps them.")
      .def(
          "LoadAllAsset",
          [](GCAssetBundle& b, py::object ab) { b.LoadAllAsset(BundleFromScript(ab)); },
          "Loads every asset.")
      .def(
          "LoadAsset",
          [](GCAssetBundle& b, py::object ab, const std::string& name, bool hold) {
            // The argument is converted to a raw pointer for the length of this call only, and the
            // asset comes back as a weak wrapper whatever hold says.
            return AssetToScript(b.LoadAsset(BundleFromScript(ab), name, hold));
          },
          "Loads one asset, optionally keeping it.")
      .def("Unload", &GCAssetBundle::Unload, "Unloads the archive.");

  // The holder type has to stay shared_ptr, because AsyncLoadPrefabRequest stores its prefab_ref
  // that way and pybind11 needs the same holder to share it. PrefabObj accepts a wrapper of any
  // asset class or None, and a stale one raises before the entry changes.
  py::class_<PrefabRef, std::shared_ptr<PrefabRef>>(m, "PrefabRef")
      .def(py::init<std::string>())
      .def_property(
          "PrefabObj", [](const PrefabRef& r) { return AssetToScript(r.PrefabObj()); },
          [](PrefabRef& r, py::object o) { r.SetPrefabObj(AnyAssetFromScript(o)); },
          "The template object.")
      .def("IncPrefabRefCount", &PrefabRef::IncPrefabRefCount,
           "Counts one more user of the template.")
      .def("DecPrefabRefCount", &PrefabRef::DecPrefabRefCount,
           "Counts one user less of the template.")
      .def("GetPrefabRefCount", &PrefabRef::GetPrefabRefCount, "How many users hold the template.")
      .def("AddDependABPath", &PrefabRef::AddDependABPath,
           "Records an archive the template depends on.")
      .def("GetTexturePointCount", &PrefabRef::GetTexturePointCount,
           "Texture points of the template.")
      .def_readonly("prefab_ab_path", &PrefabRef::prefab_ab_path, "The template archive path.")
      .def_readonly("depend_ab_list", &PrefabRef::depend_ab_list,
                    "The archives the template depends on.")
      .def_readonly("total_texture_point_cnt", &PrefabRef::total_texture_point_cnt,
                    "Texture points of the template and its dependencies.")
      .def_readonly("ref_count", &PrefabRef::ref_count, "How many users hold the template.");
}

// The prefab request's complete, progress and error fields share one C++ delegate type, so one
// script handler class covers all three and is bound here with the complete row's id. The fields
// themselves name their own rows further down.
void BindRequests(py::module_& m) {
  // Reading a handler field gives one of these; callables added to it join the field's row.
  script::BindDelegateValue<AsyncLoadPrefabRequest*>(m, "AsyncLoadPrefabEventHandler",
                                                     kAsyncLoadPrefabCompleteHandler);
  script::BindDelegateValue<AsyncLoadSceneRequest*>(m, "AsyncLoadSceneEventHandler",
                                                    kAsyncLoadSceneCompleteHandler);
  script::BindDelegateValue<AsyncUnloadSceneRequest*>(m, "AsyncUnloadSceneEventHandler",
                                                      kAsyncUnloadSceneCompleteHandler);
  // No constructor is bound, so scripts only meet this request when the host passes it to a
  // handler. state is given as a number because its enum is not registered: 0 is None, 1 LoadingAB
  // and 2 LoadingAssets. ab is read through the weak reference, so it is None when no live archive
  // is behind it.
  py::class_<AsyncLoadABRequest, std::shared_ptr<AsyncLoadABRequest>>(m, "AsyncLoadABRequest")
      .def_readonly("ab_path", &AsyncLoadABRequest::ab_path, "The archive path.")
      .def_property_readonly(
          "ab", [](const AsyncLoadABRequest& r) { return BundleToScript(r.ab_ptr()); },
          "The opened archive, or None.")
      .def_property_readonly(
          "state", [](const AsyncLoadABRequest& r) { return static_cast<int>(r.state); },
          "The load step.");

  py::class_<AsyncLoadPrefabRequest, std::shared_ptr<AsyncLoadPrefabRequest>> pr(
      m, "AsyncLoadPrefabRequest");
  // A script creates the request, fills in ab_path, the handlers and context, and passes it to
  // GCPrefab.AsyncLoadPrefab. The read-only members are written by the host during the load.
  // async_load_state is a plain number, for example 2 while dependency archives are opened and 3
  // while the template itself loads.
  pr.def(py::init<>())
      .def_readwrite("ab_path", &AsyncLoadPrefabRequest::ab_path, "The template archive path.")
      .def_readonly("prefab_name", &AsyncLoadPrefabRequest::prefab_name, "The template name.")
      .def_readonly("progress", &AsyncLoadPrefabRequest::progress, "Load progress.")
      .def_readonly("prefab_ref", &AsyncLoadPrefabRequest::prefab_ref,
                    "The loaded template, or None.")
      .def_property_readonly(
          "async_load_state",
          [](const AsyncLoadPrefabRequest& r) { return static_cast<int>(r.async_load_state); },
          "The load step.");
  // Since the three handler fields have the same C++ type, the compiler cannot notice a field
  // paired with the wrong row id. Check the pairs by hand when adding or moving one.
  def_callback_field(pr, "complete_eh", &AsyncLoadPrefabRequest::complete_eh,
                     kAsyncLoadPrefabCompleteHandler, "Called when the load ends.");
  def_callback_field(pr, "progress_eh", &AsyncLoadPrefabRequest::progress_eh,
                     kAsyncLoadPrefabProgressHandler, "Called when the progress changes.");
  def_callback_field(pr, "error_eh", &AsyncLoadPrefabRequest::error_eh,
                     kAsyncLoadPrefabErrorHandler, "Called when the template cannot be loaded.");
  // The request type is spelled out because only the class_ type can be deduced from the argument.
  def_context<AsyncLoadPrefabRequest>(pr);

  // The request's fields of these enum types convert only once both enums are registered. Doing it
  // ahead of the class also lets pybind11 show their script names in the generated signatures.
  py::enum_<AsyncLoadSceneCompleteHandleType>(m, "AsyncLoadSceneCompleteHandleType")
      .value("none", AsyncLoadSceneCompleteHandleType::none)
      .value("unload_false", AsyncLoadSceneCompleteHandleType::unload_false)
      .value("unload_true", AsyncLoadSceneCompleteHandleType::unload_true);
  py::enum_<engine::LoadSceneMode>(m, "LoadSceneMode")
      .value("Single", engine::LoadSceneMode::kSingle)
      .value("Additive", engine::LoadSceneMode::kAdditive);

  // Unlike the prefab request, progress and success are writable here, so a value read by a script
  // may have been set by a script and not by the load.
  py::class_<AsyncLoadSceneRequest, std::shared_ptr<AsyncLoadSceneRequest>> lr(
      m, "AsyncLoadSceneRequest");
  lr.def(py::init<>())
      .def_readwrite("ab_path", &AsyncLoadSceneRequest::ab_path, "The scene archive path.")
      .def_readwrite("progress", &AsyncLoadSceneRequest::progress, "Load progress from 0 to 1.")
      .def_readwrite("success", &AsyncLoadSceneRequest::success, "Whether the load succeeded.")
      .def_readwrite("complete_handle_type", &AsyncLoadSceneRequest::complete_handle_type,
                     "What happens to the archive when the load ends.")
      .def_readwrite("load_scene_mode", &AsyncLoadSceneRequest::load_scene_mode,
                     "Whether the scene replaces or joins the open ones.");
  def_callback_field(lr, "complete_eh", &AsyncLoadSceneRequest::complete_eh,
                     kAsyncLoadSceneCompleteHandler, "Called when the load ends.");
  def_callback_field(lr, "progress_eh", &AsyncLoadSceneRequest::progress_eh,
                     kAsyncLoadSceneProgressHandler, "Called each frame while loading.");
  def_context<AsyncLoadSceneRequest>(lr);

  // Identifies the scene by name where the load request uses an archive path. Its handlers use the
  // unload rows, separate from those of loading.
  py::class_<AsyncUnloadSceneRequest, std::shared_ptr<AsyncUnloadSceneRequest>> ur(
      m, "AsyncUnloadSceneRequest");
  ur.def(py::init<>())
      .def_readwrite("name", &AsyncUnloadSceneRequest::name, "The scene name.")
      .def_readwrite("progress", &AsyncUnloadSceneRequest::progress, "Unload progress from 0 to 1.")
      .def_readwrite("success", &AsyncUnloadSceneRequest::success, "Whether the unload succeeded.");
  def_callback_field(ur, "complete_eh", &AsyncUnloadSceneRequest::complete_eh,
                     kAsyncUnloadSceneCompleteHandler, "Called when the unload ends.");
  def_callback_field(ur, "progress_eh", &AsyncUnloadSceneRequest::progress_eh,
                     kAsyncUnloadSceneProgressHandler, "Called each frame while unloading.");
  def_context<AsyncUnloadSceneRequest>(ur);
}

// LoadAB, LoadPrefab and their kin are bound through lambdas because raw engine pointers are not
// known to pybind11 and carry no check for unloading; the converters turn them into weak wrappers
// or None. Methods that deal in strings, numbers or shared records need no such step. No
// constructor is bound, so scripts do not create their own registry.
void BindPrefab(py::module_& m) {
  py::class_<GCPrefab> cls(m, "GCPrefab");
  def_instance<GCPrefab>(cls);
  cls.def("SetGfxFolder", &GCPrefab::SetGfxFolder, "Sets the public and private archive folders.")
      .def("GetGfxABFilePath", &GCPrefab::GetGfxABFilePath, "The file path of an archive path.")
      .def("GetAssetNameInAB", &GCPrefab::GetAssetNameInAB, "The asset name inside an archive.")
      .def(
          "LoadGfxAB",
          [](GCPrefab& p, const std::string& s) { return BundleToScript(p.LoadGfxAB(s)); },
          "Loads an archive by archive path.")
      .def(
          "LoadAB", [](GCPrefab& p, const std::string& s) { return BundleToScript(p.LoadAB(s)); },
          "Loads an archive by file path.")
      .def(
          "LoadUIAB",
          [](GCPrefab& p, const std::string& s) { return BundleToScript(p.LoadUIAB(s)); },
          "Loads a UI archive by file path.")
      // The out parameter comes back as the second item: (found, record).
      .def(
          "GetGCAssetBundle",
          [](const GCPrefab& p, const std::string& path) {
            // Python has no reference parameters, so the record is returned next to the flag. An
            // empty shared_ptr converts to None, which makes the answer for an unknown path
            // (False, None) as long as the lookup leaves rec untouched.
            std::shared_ptr<GCAssetBundle> rec;
            bool found = p.GetGCAssetBundle(path, rec);
            return py::make_tuple(found, rec);
          },
          "The record of a loaded archive, or None.")
      .def("GetABRefCount", &GCPrefab::GetABRefCount, "How many users hold an archive.")
      .def("IncABRefCount", &GCPrefab::IncABRefCount, "Counts one more user of an archive.")
      .def("DecABRefCount", &GCPrefab::DecABRefCount, "Counts one user less, unloading at 0.")
      .def("UnloadAllPreLoadAB", &GCPrefab::UnloadAllPreLoadAB, "Unloads every preloaded archive.")
      .def("GetAllABTexturePointCount", &GCPrefab::GetAllABTexturePointCount,
           "Texture points of every loaded archive.")
      .def("DebugPrintABList", &GCPrefab::DebugPrintABList, "Logs the loaded archives.")
      .def(
          "PreLoadPrefab",
          [](GCPrefab& p, const std::string& s) { return AssetToScript(p.PreLoadPrefab(s)); },
          "Loads a template and keeps its archive.")
      .def(
          "LoadPrefab",
          [](GCPrefab& p, const std::string& s) { return AssetToScript(p.LoadPrefab(s)); },
          "Loads a template.")
      .def(
          "RunTimeLoadPrefab",
          [](GCPrefab& p, const std::string& s) { return AssetToScript(p.RunTimeLoadPrefab(s)); },
          "Loads a template for use at run time.")
      .def("GetPrefabRef", &GCPrefab::GetPrefabRef, "The registry entry of a template, or None.")
      .def("IncPrefebRef", &GCPrefab::IncPrefebRef, "Counts one more user of a template.")
      .def("DecPrefebRef", &GCPrefab::DecPrefebRef, "Counts one user less of a template.")
      .def("GetPrefabRefCount", &GCPrefab::GetPrefabRefCount, "How many users hold a template.")
      .def("RemovePrefab", &GCPrefab::RemovePrefab, "Drops a template from the registry.")
      .def("GetPrefabTexture", &GCPrefab::GetPrefabTexture, "A texture of a template's archive.")
      .def("DebugPrintInfo", &GCPrefab::DebugPrintInfo, "Logs the template registry.")
      .def("Stop", &GCPrefab::Stop, "Drops every template and archive.")
      .def(
          "AsyncLoadAB",
          [](GCPrefab& p, const std::string& path, py::object handler) {
            // The callable is wrapped as a host delegate under the archive row's id and receives
            // the request. An archive that is already open has its handlers called at once through
            // FinishNow, so script code should not rely on this call returning before its handler
            // runs.
            p.AsyncLoadAB(path, script::ToDelegate<AsyncLoadABRequest*>(
                                    handler, kAsyncLoadABCompleteHandler));
          },
          "Opens an archive asynchronously.")
      .def("AsyncLoadPrefab", &GCPrefab::AsyncLoadPrefab, "Loads a template asynchronously.")
      .def("RemoveAllAsyncAB", &GCPrefab::RemoveAllAsyncAB,
           "Unloads every asynchronously opened archive.")
      .def(
          "AddAsyncLoadedAB",
          [](GCPrefab& p, const std::string& ab_path, py::object ab) {
            // A closed archive raises in the conversion, so it is not recorded; None is passed on
            // as null.
            p.AddAsyncLoadedAB(ab_path, BundleFromScript(ab));
          },
          "Records an asynchronously opened archive under its path.")
      .def("AddAsyncLoadedPrefab", &GCPrefab::AddAsyncLoadedPrefab,
           "Puts an asynchronously loaded template into the registry.")
      .def_readonly("gfx_public_folder", &GCPrefab::gfx_public_folder, "Folder of public archives.")
      .def_readonly("gfx_private_folder", &GCPrefab::gfx_private_folder,
                    "Folder of private archives.")
      .def_readonly("lost_texture_point", &GCPrefab::lost_texture_point,
                    "Texture points of archives that were lost.");

  // Bound like GCPrefab, with no constructor for scripts. The step is cast to int because its enum
  // is not registered, and it and loading are read-only because the manager drives them.
  py::class_<GCSceneMgr> sm(m, "GCSceneMgr");
  def_instance<GCSceneMgr>(sm);
  sm.def("AsyncLoadScene", &GCSceneMgr::AsyncLoadScene, "Starts a scene load.")
      .def("AsyncUnloadScene", &GCSceneMgr::AsyncUnloadScene, "Starts a scene unload.")
      .def_readonly("loading", &GCSceneMgr::loading, "Whether a scene operation is under way.")
      .def_property_readonly(
          "async_load_state",
          [](const GCSceneMgr& s) { return static_cast<int>(s.async_load_state); },
          "The scene operation step.");
}

void BindTransition(py::module_& m) {
  using T = GCScreenTransition;
  // The script class wraps a weak reference because the component can be destroyed while a script
  // still holds it; each access checks through Live() and raises if it is gone.
  py::class_<Ref<T>> cls(m, "GCScreenTransition");
  // Binds one weak texture field under a script name. The accessors capture the member pointer by
  // value because they outlive this function, while the helper itself may capture by reference as
  // it is used only here.
  auto tex_prop = [&](const char* name, engine::WeakRef<engine::Texture> T::*field,
                      const char* doc) {
    cls.def_property(
        name, [field](const Ref<T>& r) { return AssetToScript((r.Live().*field).GetLive()); },
        [field](const Ref<T>& r, py::object t) {
          // The field stays a weak reference: assigning a texture does not keep it loaded, and the
          // getter gives None once it is gone.
          r.Live().*field = t.is_none() ? nullptr : &t.cast<const Ref<engine::Texture>&>().Live();
        },
        doc);
  };
  tex_prop("PrevTex", &T::m_PrevTex, "Image of the previous screen.");
  tex_prop("NextTex", &T::m_NextTex, "Image of the next screen, the source of the blend.");
  // Second names for the same two fields, so a value written through one name is read back through
  // the other.
  tex_prop("m_PrevTex", &T::m_PrevTex, "Image of the previous screen.");
  tex_prop("m_NextTex", &T::m_NextTex, "Image of the next screen, the source of the blend.");
  // Shared by Material and m_Mat so that both names go through SetMaterial and cannot drift apart.
  auto mat_set = [](const Ref<T>& r, py::object mo) {
    r.Live().SetMaterial(mo.is_none() ? nullptr : &mo.cast<const Ref<engine::Material>&>().Live());
  };
  cls.def_property(
         "Material", [](const Ref<T>& r) { return AssetToScript(r.Live().Material()); }, mat_set,
         "The blend material.")
      .def_property(
          "m_Mat", [](const Ref<T>& r) { return AssetToScript(r.Live().Material()); }, mat_set,
          "The blend material.")
      .def(
          "Fade", [](const Ref<T>& r, float t) { r.Live().Fade(t); },
          "Starts a blend of some seconds.")
      .def_property_readonly("alive", &Ref<T>::alive, "Whether the component still exists.");
  // The plain fields need this helper because def_readwrite only accepts members of the bound
  // class, which is the Ref and not the component.
  script::def_ref_field(cls, "m_Progress", &T::m_Progress, "Blend progress from 0 to 1.");
  script::def_ref_field(cls, "fade_max_time", &T::fade_max_time,
                        "Length of the current blend in seconds.");
  script::def_ref_field(cls, "fade_time", &T::fade_time, "Seconds left; below 0 when idle.");
  cls.def_property(
      "callback", [](const Ref<T>& r) { return script::DelegateValue<>{r.Live().callback}; },
      [](const Ref<T>& r, py::object v) {
        // Converted first, so that a value the bridge rejects leaves the current callback in
        // place.
        EmptyDelegate now = script::ToDelegate<>(v, "EmptyDelegate");
        EmptyDelegate old = std::move(r.Live().callback);
        r.Live().callback = now;
        // Both delegates are passed because the new one may still contain callables of the old, as
        // when a script reads the handler, adds to it and assigns it back. It comes last because
        // letting go of a Python callable can run script code, which then already finds the new
        // callback in the field.
        script::ReleaseReplaced(old, now);
      },
      "Called when the blend completes.");
  // Uses the same name as the script class above; change the two together.
  script::ComponentTable::Instance().Register<T>("GCScreenTransition");
}

}  // namespace

// cls has to be the existing script class of GCHelp, as this only adds a method to it. The result
// is an AssetBundle wrapper, so bind_assets must have run before a script calls the method.
void ExtendHelpForAssets(py::module_& /*m*/, const py::handle& cls) {
  script::ExtendClass<GCHelp>(cls).def(
      "SyncLoadAssetBundleFromFileOrResource",
      [](GCHelp&, const std::string& file_path) {
        return BundleToScript(SyncLoadAssetBundleFromFileOrResource(file_path));
      },
      "Loads an archive from its file or the package, or None with a warning.");
}

// Order matters mostly for the generated signatures: a type registered later than a method that
// mentions it appears there under its C++ name. Keep the engine wrappers first, since the later
// groups hand them out.
void bind_assets(py::module_& m) {
  BindEngineAssets(m);
  BindRecords(m);
  BindRequests(m);
  BindPrefab(m);
  BindTransition(m);
}

}  // namespace host
