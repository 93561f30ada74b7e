// Script bindings of the asset layer. Engine archives, assets and scene objects cross as
// weak references: touching one that was unloaded raises a script error.
#include "host/assets/bind_assets.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "engine/assets/asset_store.h"
#include "engine/assets/loaded_assets.h"
#include "engine/assets/prefab.h"
#include "engine/render/material.h"
#include "host/assets/gc_prefab.h"
#include "host/assets/gc_scene_mgr.h"
#include "host/assets/gc_screen_transition.h"
#include "host/assets/request_dispatchers.h"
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
  cls.def_property(
      "context",
      [](const T& self) -> py::object {
        if (!self.context) return py::none();
        return *static_cast<py::object*>(self.context.get());
      },
      [](T& self, py::object v) {
        if (v.is_none()) {
          self.context = nullptr;
          return;
        }
        self.context = std::shared_ptr<void>(new py::object(std::move(v)), [](void* p) {
          // After the interpreter is gone the reference can only be dropped.
          if (!Py_IsInitialized()) return;
          py::gil_scoped_acquire gil;
          delete static_cast<py::object*>(p);
        });
      });
}

py::object AssetToScript(engine::Asset* a) {
  if (!a) return py::none();
  if (auto* p = dynamic_cast<engine::Prefab*>(a)) return py::cast(Ref<engine::Prefab>{p});
  if (auto* t = dynamic_cast<engine::Texture*>(a)) return py::cast(Ref<engine::Texture>{t});
  if (auto* m = dynamic_cast<engine::Material*>(a)) return py::cast(Ref<engine::Material>{m});
  if (auto* b = dynamic_cast<engine::BytesAsset*>(a)) return py::cast(Ref<engine::BytesAsset>{b});
  return py::cast(Ref<engine::Asset>{a});
}

py::object BundleToScript(engine::AssetBundle* ab) {
  if (!ab) return py::none();
  return py::cast(Ref<engine::AssetBundle>{ab});
}

engine::AssetBundle* BundleFromScript(py::handle h) {
  if (h.is_none()) return nullptr;
  return &h.cast<const Ref<engine::AssetBundle>&>().Live();
}

template <class T>
engine::Asset* AssetFromScript(py::handle h) {
  if (h.is_none()) return nullptr;
  return &h.cast<const Ref<T>&>().Live();
}

engine::Asset* AnyAssetFromScript(py::handle h) {
  if (h.is_none()) return nullptr;
  if (py::isinstance<Ref<engine::Prefab>>(h)) return AssetFromScript<engine::Prefab>(h);
  if (py::isinstance<Ref<engine::Texture>>(h)) return AssetFromScript<engine::Texture>(h);
  if (py::isinstance<Ref<engine::Material>>(h)) return AssetFromScript<engine::Material>(h);
  if (py::isinstance<Ref<engine::BytesAsset>>(h)) return AssetFromScript<engine::BytesAsset>(h);
  return AssetFromScript<engine::Asset>(h);
}

template <class T, class Cls>
void def_asset_common(Cls& cls) {
  cls.def_property_readonly("name", [](const Ref<T>& r) { return r.Live().name(); })
      .def_property_readonly("alive", &Ref<T>::alive)
      .def("__eq__", [](const Ref<T>& a, const Ref<T>& b) { return a.ref == b.ref; });
}

void BindEngineAssets(py::module_& m) {
  py::class_<Ref<engine::Asset>> asset(m, "Asset");
  def_asset_common<engine::Asset>(asset);
  py::class_<Ref<engine::Prefab>> prefab(m, "Prefab");
  def_asset_common<engine::Prefab>(prefab);
  prefab.def(
      "Instantiate",
      [](const Ref<engine::Prefab>& r, py::object parent) {
        engine::GameObject* p =
            parent.is_none() ? nullptr : &parent.cast<const Ref<engine::GameObject>&>().Live();
        engine::GameObject* go = r.Live().Instantiate(p);
        py::module_::import("Engine");  // scene objects are the Engine module's type
        return py::cast(Ref<engine::GameObject>{go});
      },
      py::arg("parent") = py::none());
  py::class_<Ref<engine::Texture>> tex(m, "Texture");
  def_asset_common<engine::Texture>(tex);
  tex.def(py::init([](const std::string& name, int w, int h) {
       auto* t = engine::AssetStore::Instance().Add(std::make_unique<engine::Texture>(name, w, h));
       return Ref<engine::Texture>{static_cast<engine::Texture*>(t)};
     }))
      .def_property_readonly("width",
                             [](const Ref<engine::Texture>& r) { return r.Live().width(); })
      .def_property_readonly("height",
                             [](const Ref<engine::Texture>& r) { return r.Live().height(); });
  py::class_<Ref<engine::Material>> mat(m, "Material");
  def_asset_common<engine::Material>(mat);
  mat.def(py::init([](const std::string& name, const std::string& shader) {
            auto* a = engine::AssetStore::Instance().Add(
                std::make_unique<engine::Material>(name, shader));
            return Ref<engine::Material>{static_cast<engine::Material*>(a)};
          }),
          py::arg("name"), py::arg("shader") = "")
      .def("SetFloat", [](const Ref<engine::Material>& r, const std::string& k,
                          float v) { r.Live().SetFloat(k, v); })
      .def("GetFloat", [](const Ref<engine::Material>& r,
                          const std::string& k) { return r.Live().GetFloat(k); })
      .def("SetColor", [](const Ref<engine::Material>& r, const std::string& k,
                          engine::Color c) { r.Live().SetColor(k, c); })
      .def("GetColor", [](const Ref<engine::Material>& r,
                          const std::string& k) { return r.Live().GetColor(k); })
      .def("SetTexture",
           [](const Ref<engine::Material>& r, const std::string& k, py::object t) {
             r.Live().SetTexture(
                 k, t.is_none() ? nullptr : &t.cast<const Ref<engine::Texture>&>().Live());
           })
      .def("GetTexture", [](const Ref<engine::Material>& r, const std::string& k) {
        return AssetToScript(r.Live().GetTexture(k));
      });
  py::class_<Ref<engine::BytesAsset>> bytes(m, "TextAsset");
  def_asset_common<engine::BytesAsset>(bytes);
  bytes.def_property_readonly("bytes", [](const Ref<engine::BytesAsset>& r) {
    const auto& b = r.Live().bytes();
    return py::bytes(reinterpret_cast<const char*>(b.data()), b.size());
  });
  m.def("UnloadAsset", [](py::object a) {
    if (engine::Asset* x = AnyAssetFromScript(a)) engine::AssetStore::Instance().Unload(x);
  });

  py::class_<Ref<engine::AssetBundle>>(m, "AssetBundle")
      .def_property_readonly("alive", &Ref<engine::AssetBundle>::alive)
      .def_property_readonly("path",
                             [](const Ref<engine::AssetBundle>& r) { return r.Live().path(); })
      .def("GetAllAssetNames",
           [](const Ref<engine::AssetBundle>& r) { return r.Live().GetAllAssetNames(); })
      .def("GetAllScenePaths",
           [](const Ref<engine::AssetBundle>& r) { return r.Live().GetAllScenePaths(); })
      .def("Contains", [](const Ref<engine::AssetBundle>& r,
                          const std::string& n) { return r.Live().Contains(n); })
      .def("LoadAsset", [](const Ref<engine::AssetBundle>& r,
                           const std::string& n) { return AssetToScript(r.Live().LoadAsset(n)); })
      .def("Unload", [](const Ref<engine::AssetBundle>& r, bool all) { r.Live().Unload(all); })
      .def("__eq__", [](const Ref<engine::AssetBundle>& a, const Ref<engine::AssetBundle>& b) {
        return a.ref == b.ref;
      });
}

void BindRecords(py::module_& m) {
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

  py::class_<GCAssetBundle, std::shared_ptr<GCAssetBundle>>(m, "GCAssetBundle")
      .def(py::init<std::string>())
      .def_property_readonly("Path", &GCAssetBundle::Path)
      .def_property("RefCount", &GCAssetBundle::RefCount, &GCAssetBundle::SetRefCount)
      .def_property_readonly("TexturePointCount", &GCAssetBundle::TexturePointCount)
      .def_property(
          "NeedUnloadAB", [](const GCAssetBundle& b) { return BundleToScript(b.NeedUnloadAB()); },
          [](GCAssetBundle& b, py::object ab) { b.SetNeedUnloadAB(BundleFromScript(ab)); })
      .def_property("LoadType", &GCAssetBundle::LoadType, &GCAssetBundle::SetLoadType)
      .def(
          "LoadAllAssetAndSaveAsset",
          [](GCAssetBundle& b, py::object ab) { b.LoadAllAssetAndSaveAsset(BundleFromScript(ab)); })
      .def("LoadAllAsset",
           [](GCAssetBundle& b, py::object ab) { b.LoadAllAsset(BundleFromScript(ab)); })
      .def("LoadAsset",
           [](GCAssetBundle& b, py::object ab, const std::string& name, bool hold) {
             return AssetToScript(b.LoadAsset(BundleFromScript(ab), name, hold));
           })
      .def("Unload", &GCAssetBundle::Unload);

  py::class_<PrefabRef, std::shared_ptr<PrefabRef>>(m, "PrefabRef")
      .def(py::init<std::string>())
      .def_property(
          "PrefabObj", [](const PrefabRef& r) { return AssetToScript(r.PrefabObj()); },
          [](PrefabRef& r, py::object o) { r.SetPrefabObj(AnyAssetFromScript(o)); })
      .def("IncPrefabRefCount", &PrefabRef::IncPrefabRefCount)
      .def("DecPrefabRefCount", &PrefabRef::DecPrefabRefCount)
      .def("GetPrefabRefCount", &PrefabRef::GetPrefabRefCount)
      .def("AddDependABPath", &PrefabRef::AddDependABPath)
      .def("GetTexturePointCount", &PrefabRef::GetTexturePointCount)
      .def_readonly("prefab_ab_path", &PrefabRef::prefab_ab_path)
      .def_readonly("depend_ab_list", &PrefabRef::depend_ab_list)
      .def_readonly("total_texture_point_cnt", &PrefabRef::total_texture_point_cnt)
      .def_readonly("ref_count", &PrefabRef::ref_count);
}

void BindRequests(py::module_& m) {
  // Reading a handler field gives one of these; callables added to it join the field's row.
  script::BindDelegateValue<AsyncLoadPrefabRequest*>(m, "AsyncLoadPrefabEventHandler",
                                                     kAsyncLoadPrefabCompleteHandler);
  script::BindDelegateValue<AsyncLoadSceneRequest*>(m, "AsyncLoadSceneEventHandler",
                                                    kAsyncLoadSceneCompleteHandler);
  script::BindDelegateValue<AsyncUnloadSceneRequest*>(m, "AsyncUnloadSceneEventHandler",
                                                      kAsyncUnloadSceneCompleteHandler);
  py::class_<AsyncLoadABRequest, std::shared_ptr<AsyncLoadABRequest>>(m, "AsyncLoadABRequest")
      .def_readonly("ab_path", &AsyncLoadABRequest::ab_path)
      .def_property_readonly("ab",
                             [](const AsyncLoadABRequest& r) { return BundleToScript(r.ab_ptr()); })
      .def_property_readonly("state",
                             [](const AsyncLoadABRequest& r) { return static_cast<int>(r.state); });

  py::class_<AsyncLoadPrefabRequest, std::shared_ptr<AsyncLoadPrefabRequest>> pr(
      m, "AsyncLoadPrefabRequest");
  pr.def(py::init<>())
      .def_readwrite("ab_path", &AsyncLoadPrefabRequest::ab_path)
      .def_readonly("prefab_name", &AsyncLoadPrefabRequest::prefab_name)
      .def_readonly("progress", &AsyncLoadPrefabRequest::progress)
      .def_readonly("prefab_ref", &AsyncLoadPrefabRequest::prefab_ref)
      .def_property_readonly("async_load_state", [](const AsyncLoadPrefabRequest& r) {
        return static_cast<int>(r.async_load_state);
      });
  def_callback_field(pr, "complete_eh", &AsyncLoadPrefabRequest::complete_eh,
                     kAsyncLoadPrefabCompleteHandler);
  def_callback_field(pr, "progress_eh", &AsyncLoadPrefabRequest::progress_eh,
                     kAsyncLoadPrefabProgressHandler);
  def_callback_field(pr, "error_eh", &AsyncLoadPrefabRequest::error_eh,
                     kAsyncLoadPrefabErrorHandler);
  def_context<AsyncLoadPrefabRequest>(pr);

  py::enum_<AsyncLoadSceneCompleteHandleType>(m, "AsyncLoadSceneCompleteHandleType")
      .value("none", AsyncLoadSceneCompleteHandleType::none)
      .value("unload_false", AsyncLoadSceneCompleteHandleType::unload_false)
      .value("unload_true", AsyncLoadSceneCompleteHandleType::unload_true);
  py::enum_<engine::LoadSceneMode>(m, "LoadSceneMode")
      .value("Single", engine::LoadSceneMode::kSingle)
      .value("Additive", engine::LoadSceneMode::kAdditive);

  py::class_<AsyncLoadSceneRequest, std::shared_ptr<AsyncLoadSceneRequest>> lr(
      m, "AsyncLoadSceneRequest");
  lr.def(py::init<>())
      .def_readwrite("ab_path", &AsyncLoadSceneRequest::ab_path)
      .def_readwrite("progress", &AsyncLoadSceneRequest::progress)
      .def_readwrite("success", &AsyncLoadSceneRequest::success)
      .def_readwrite("complete_handle_type", &AsyncLoadSceneRequest::complete_handle_type)
      .def_readwrite("load_scene_mode", &AsyncLoadSceneRequest::load_scene_mode);
  def_callback_field(lr, "complete_eh", &AsyncLoadSceneRequest::complete_eh,
                     kAsyncLoadSceneCompleteHandler);
  def_callback_field(lr, "progress_eh", &AsyncLoadSceneRequest::progress_eh,
                     kAsyncLoadSceneProgressHandler);
  def_context<AsyncLoadSceneRequest>(lr);

  py::class_<AsyncUnloadSceneRequest, std::shared_ptr<AsyncUnloadSceneRequest>> ur(
      m, "AsyncUnloadSceneRequest");
  ur.def(py::init<>())
      .def_readwrite("name", &AsyncUnloadSceneRequest::name)
      .def_readwrite("progress", &AsyncUnloadSceneRequest::progress)
      .def_readwrite("success", &AsyncUnloadSceneRequest::success);
  def_callback_field(ur, "complete_eh", &AsyncUnloadSceneRequest::complete_eh,
                     kAsyncUnloadSceneCompleteHandler);
  def_callback_field(ur, "progress_eh", &AsyncUnloadSceneRequest::progress_eh,
                     kAsyncUnloadSceneProgressHandler);
  def_context<AsyncUnloadSceneRequest>(ur);
}

void BindPrefab(py::module_& m) {
  py::class_<GCPrefab> cls(m, "GCPrefab");
  def_instance<GCPrefab>(cls);
  cls.def("SetGfxFolder", &GCPrefab::SetGfxFolder)
      .def("GetGfxABFilePath", &GCPrefab::GetGfxABFilePath)
      .def("GetAssetNameInAB", &GCPrefab::GetAssetNameInAB)
      .def("LoadGfxAB",
           [](GCPrefab& p, const std::string& s) { return BundleToScript(p.LoadGfxAB(s)); })
      .def("LoadAB", [](GCPrefab& p, const std::string& s) { return BundleToScript(p.LoadAB(s)); })
      .def("LoadUIAB",
           [](GCPrefab& p, const std::string& s) { return BundleToScript(p.LoadUIAB(s)); })
      // The out parameter comes back as the second item: (found, record).
      .def("GetGCAssetBundle",
           [](const GCPrefab& p, const std::string& path) {
             std::shared_ptr<GCAssetBundle> rec;
             bool found = p.GetGCAssetBundle(path, rec);
             return py::make_tuple(found, rec);
           })
      .def("GetABRefCount", &GCPrefab::GetABRefCount)
      .def("IncABRefCount", &GCPrefab::IncABRefCount)
      .def("DecABRefCount", &GCPrefab::DecABRefCount)
      .def("UnloadAllPreLoadAB", &GCPrefab::UnloadAllPreLoadAB)
      .def("GetAllABTexturePointCount", &GCPrefab::GetAllABTexturePointCount)
      .def("DebugPrintABList", &GCPrefab::DebugPrintABList)
      .def("PreLoadPrefab",
           [](GCPrefab& p, const std::string& s) { return AssetToScript(p.PreLoadPrefab(s)); })
      .def("LoadPrefab",
           [](GCPrefab& p, const std::string& s) { return AssetToScript(p.LoadPrefab(s)); })
      .def("RunTimeLoadPrefab",
           [](GCPrefab& p, const std::string& s) { return AssetToScript(p.RunTimeLoadPrefab(s)); })
      .def("GetPrefabRef", &GCPrefab::GetPrefabRef)
      .def("IncPrefebRef", &GCPrefab::IncPrefebRef)
      .def("DecPrefebRef", &GCPrefab::DecPrefebRef)
      .def("GetPrefabRefCount", &GCPrefab::GetPrefabRefCount)
      .def("RemovePrefab", &GCPrefab::RemovePrefab)
      .def("GetPrefabTexture", &GCPrefab::GetPrefabTexture)
      .def("DebugPrintInfo", &GCPrefab::DebugPrintInfo)
      .def("Stop", &GCPrefab::Stop)
      .def("AsyncLoadAB",
           [](GCPrefab& p, const std::string& path, py::object handler) {
             p.AsyncLoadAB(path, script::ToDelegate<AsyncLoadABRequest*>(
                                     handler, kAsyncLoadABCompleteHandler));
           })
      .def("AsyncLoadPrefab", &GCPrefab::AsyncLoadPrefab)
      .def("RemoveAllAsyncAB", &GCPrefab::RemoveAllAsyncAB)
      .def_readonly("gfx_public_folder", &GCPrefab::gfx_public_folder)
      .def_readonly("gfx_private_folder", &GCPrefab::gfx_private_folder)
      .def_readonly("lost_texture_point", &GCPrefab::lost_texture_point);

  py::class_<GCSceneMgr> sm(m, "GCSceneMgr");
  def_instance<GCSceneMgr>(sm);
  sm.def("AsyncLoadScene", &GCSceneMgr::AsyncLoadScene)
      .def("AsyncUnloadScene", &GCSceneMgr::AsyncUnloadScene)
      .def_readonly("loading", &GCSceneMgr::loading)
      .def_property_readonly("async_load_state", [](const GCSceneMgr& s) {
        return static_cast<int>(s.async_load_state);
      });
}

void BindTransition(py::module_& m) {
  using T = GCScreenTransition;
  py::class_<Ref<T>> cls(m, "GCScreenTransition");
  auto tex_prop = [&](const char* name, engine::WeakRef<engine::Texture> T::*field) {
    cls.def_property(
        name, [field](const Ref<T>& r) { return AssetToScript((r.Live().*field).GetLive()); },
        [field](const Ref<T>& r, py::object t) {
          r.Live().*field = t.is_none() ? nullptr : &t.cast<const Ref<engine::Texture>&>().Live();
        });
  };
  tex_prop("PrevTex", &T::m_PrevTex);
  tex_prop("NextTex", &T::m_NextTex);
  tex_prop("m_PrevTex", &T::m_PrevTex);
  tex_prop("m_NextTex", &T::m_NextTex);
  auto mat_set = [](const Ref<T>& r, py::object mo) {
    r.Live().SetMaterial(mo.is_none() ? nullptr : &mo.cast<const Ref<engine::Material>&>().Live());
  };
  cls.def_property(
         "Material", [](const Ref<T>& r) { return AssetToScript(r.Live().Material()); }, mat_set)
      .def_property(
          "m_Mat", [](const Ref<T>& r) { return AssetToScript(r.Live().Material()); }, mat_set)
      .def("Fade", [](const Ref<T>& r, float t) { r.Live().Fade(t); })
      .def_property_readonly("alive", &Ref<T>::alive);
  script::def_ref_field(cls, "m_Progress", &T::m_Progress);
  script::def_ref_field(cls, "fade_max_time", &T::fade_max_time);
  script::def_ref_field(cls, "fade_time", &T::fade_time);
  cls.def_property(
      "callback", [](const Ref<T>& r) { return script::DelegateValue<>{r.Live().callback}; },
      [](const Ref<T>& r, py::object v) {
        EmptyDelegate now = script::ToDelegate<>(v, "EmptyDelegate");
        EmptyDelegate old = std::move(r.Live().callback);
        r.Live().callback = now;
        script::ReleaseReplaced(old, now);
      });
  script::ComponentTable::Instance().Register<T>("GCScreenTransition");
}

}  // namespace

void bind_assets(py::module_& m) {
  BindEngineAssets(m);
  BindRecords(m);
  BindRequests(m);
  BindPrefab(m);
  BindTransition(m);
}

}  // namespace host
