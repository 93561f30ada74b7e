// The template layer of GCPrefab: the three synchronous loads with their dependency
// loaders, the registry and the memory report.
#include <cstdio>

#include "engine/assets/loaded_assets.h"
#include "host/assets/gc_prefab.h"
#include "host/frame/error.h"
#include "host/frame/gc_io.h"
#include "host/script/gc_pack.h"

namespace host {

// Without a dot the path comes back unchanged. The search covers the folders too, so "a.b/c" gives
// "a".
std::string PathWithoutExtension(const std::string& path) {
  size_t dot = path.find_last_of('.');
  return dot == std::string::npos ? path : path.substr(0, dot);
}

std::vector<std::string> GCPrefab::DecodePathList(const std::vector<uint8_t>& bytes) {
  GCPack pack;
  // The unpacker takes a shared buffer, so the bytes are copied and the caller's vector is left
  // alone.
  pack.Unpack(std::make_shared<std::vector<uint8_t>>(bytes));
  PackValue v = pack.UnpackObj();
  const PackList* list = v.As<PackList>();
  if (!list) throw Error("the dependency list is not a list");
  std::vector<std::string> out;
  out.reserve(list->size());
  for (const PackValue& item : *list) {
    const std::string* s = item.As<std::string>();
    // One wrong element rejects the whole list, so callers never work with part of the
    // dependencies.
    if (!s) throw Error("the dependency list holds a value that is not a string");
    out.push_back(*s);
  }
  return out;
}

namespace {

// Decodes a dependency or internal asset list; nullopt when the archive has none.
std::optional<std::vector<std::string>> ReadList(engine::AssetBundle* ab, const std::string& name) {
  // A missing asset and one of another type both fail the cast. Either counts as having no list,
  // which is normal, whereas undecodable bytes throw.
  auto* asset = dynamic_cast<engine::BytesAsset*>(ab->LoadAsset(name));
  if (!asset) return std::nullopt;
  return GCPrefab::DecodePathList(asset->bytes());
}

void WarnUnknownDependent(const std::string& d) {
  GCIO::Instance().WriteLine("GE_EXC [GCPrefab] [" + d + "] UnknownDependentPrefab");
}

void WarnBadList(const std::string& ab_path, const std::string& list_name, const std::string& why) {
  GCIO::Instance().WriteLine("GE_EXC [GCPrefab] BadDependList [" + ab_path + "] " + list_name +
                             ": " + why);
}

}  // namespace

engine::Asset* GCPrefab::PreLoadPrefab(const std::string& ab_path) {
  return _LoadPrefab(ab_path, LoadPrefabType::LoadPrefab_Preload);
}
engine::Asset* GCPrefab::LoadPrefab(const std::string& ab_path) {
  return _LoadPrefab(ab_path, LoadPrefabType::LoadPrefab_NeedUnloadTrue);
}
engine::Asset* GCPrefab::RunTimeLoadPrefab(const std::string& ab_path) {
  return _LoadPrefab(ab_path, LoadPrefabType::LoadPrefab_RunTime);
}

// Shared by the three public loads. It opens the archive, reads both lists, loads the dependencies
// and then the template, and registers the results. The load type decides who keeps the archive
// and whether the loaded assets are held.
engine::Asset* GCPrefab::_LoadPrefab(const std::string& ab_path, LoadPrefabType load_type) {
  GCIO& io = GCIO::Instance();
  if (ab_path.find('.') == std::string::npos) {
    io.WriteLine("GE_EXC _LoadPrefab path error [" + ab_path + "]");
    return nullptr;
  }
  // A template already registered only gains a count, and the load type asked for now has no
  // effect: one that was preloaded stays as it was.
  if (auto it = prefab_ref_dict.find(ab_path); it != prefab_ref_dict.end()) {
    it->second->IncPrefabRefCount();
    return it->second->PrefabObj();
  }
  if (gc_ab_dict.count(ab_path)) io.WriteLine("GE_EXC prefab gc_ab error [" + ab_path + "]");
  engine::AssetBundle* ab = LoadGfxAB(ab_path);
  if (!ab) {
    io.WriteLine("GE_EXC [GCPrefab] UnknownPrefab[" + ab_path + "]");
    return nullptr;
  }
  const std::string name = PathWithoutExtension(ab_path);
  const std::string dep_name = engine::ToLowerAscii(GetAssetNameInAB(name + "@dep.bytes"));
  const std::string internal_name =
      engine::ToLowerAscii(GetAssetNameInAB(name + "@depinternal.bytes"));
  // Both lists are checked before anything is counted or kept, so that a bad archive is
  // closed again and leaves no trace.
  std::optional<std::vector<std::string>> deps, internals;
  // Follows the list being decoded, so that the single catch block can name the right one in its
  // warning.
  const std::string* reading = &dep_name;
  try {
    deps = ReadList(ab, dep_name);
    reading = &internal_name;
    internals = ReadList(ab, internal_name);
  } catch (const std::exception& e) {
    WarnBadList(ab_path, *reading, e.what());
    ab->Unload(true);
    return nullptr;
  }

  auto ref = std::make_shared<PrefabRef>(ab_path);
  auto rec = std::make_shared<GCAssetBundle>(ab_path);
  // A preload keeps the archive in its own table for UnloadAllPreLoadAB, and LoadPrefab gives it
  // to the record, which closes it at count zero. A run-time load keeps it in neither place here.
  if (load_type == LoadPrefabType::LoadPrefab_Preload)
    preload_ab_dict[ab_path] = ab;
  else if (load_type == LoadPrefabType::LoadPrefab_NeedUnloadTrue)
    rec->SetNeedUnloadAB(ab);
  // A preload record has no archive to close, so it must hold the assets and release them one by
  // one.
  const bool hold = load_type == LoadPrefabType::LoadPrefab_Preload;

  rec->LoadAsset(ab, dep_name, hold);
  // The dependencies come before the template so that the objects it refers to are already loaded.
  // An unknown dependency is only logged and does not stop the load.
  if (deps)
    for (const std::string& d : *deps) {
      if (load_type == LoadPrefabType::LoadPrefab_Preload)
        _PreLoadDependAB(*ref, d);
      else if (load_type == LoadPrefabType::LoadPrefab_NeedUnloadTrue)
        _LoadDependAB(*ref, d);
      else
        _RunTimeLoadDependAB(*ref, d);
    }
  rec->LoadAsset(ab, internal_name, hold);
  if (internals)
    for (const std::string& asset_name : *internals)
      rec->LoadAsset(ab, engine::ToLowerAscii(asset_name), hold);
  gc_ab_dict[ab_path] = rec;

  // Unlike the list and internal asset names, this one is passed without lowering its case.
  engine::Asset* prefab = rec->LoadAsset(ab, GetAssetNameInAB(name), hold);
  ref->SetPrefabObj(prefab);
  prefab_ref_dict[ab_path] = ref;
  return prefab;
}

void GCPrefab::_PreLoadDependAB(PrefabRef& ref, const std::string& d) {
  if (gc_ab_dict.count(d)) {
    ref.AddDependABPath(d);
    // A record alone does not prove that the archive is still preloaded, since UnloadAllPreLoadAB
    // empties the table and leaves the records. In that case the code falls through and opens the
    // archive again.
    if (preload_ab_dict.count(d)) return;
    GCIO::Instance().WriteLine("GE_EXC [GCPrefab] 预加载的ab 已经丢失[" + d + "],重新加载");
  }
  engine::AssetBundle* ab = LoadGfxAB(d);
  if (!ab) {
    WarnUnknownDependent(d);
    return;
  }
  ref.AddDependABPath(d);
  preload_ab_dict[d] = ab;
  auto rec = std::make_shared<GCAssetBundle>(d);
  // The assets are held because nothing gives this record an archive to close, so its Unload has
  // to find them by reference.
  rec->LoadAllAssetAndSaveAsset(ab);
  gc_ab_dict[d] = rec;
}

// The path is added to the template only after the archive has opened, so an unknown dependency
// leaves no entry from here.
void GCPrefab::LoadUnloadableDependency(PrefabRef& ref, const std::string& d) {
  engine::AssetBundle* ab = LoadGfxAB(d);
  if (!ab) {
    WarnUnknownDependent(d);
    return;
  }
  ref.AddDependABPath(d);
  auto it = gc_ab_dict.find(d);
  if (it != gc_ab_dict.end()) {
    // The existing record is filled rather than replaced, so the references already counted on it
    // survive. LoadAllAsset also makes the new archive the one it closes.
    it->second->LoadAllAsset(ab);
    return;
  }
  auto rec = std::make_shared<GCAssetBundle>(d);
  rec->LoadAllAsset(ab);
  gc_ab_dict[d] = rec;
}

// A record is enough only while it has a live archive to close. A preloaded dependency normally
// has none, so it is opened again here and its record takes that archive over.
void GCPrefab::_LoadDependAB(PrefabRef& ref, const std::string& d) {
  auto it = gc_ab_dict.find(d);
  if (it != gc_ab_dict.end() && it->second->NeedUnloadAB()) {
    ref.AddDependABPath(d);
    return;
  }
  LoadUnloadableDependency(ref, d);
}

void GCPrefab::_RunTimeLoadDependAB(PrefabRef& ref, const std::string& d) {
  auto it = gc_ab_dict.find(d);
  if (it != gc_ab_dict.end()) {
    // Unlike in _LoadDependAB, the path is added as soon as a record exists, so it is noted even
    // when the archive then fails to open.
    ref.AddDependABPath(d);
    if (it->second->need_unload_ab.Get()) return;
  }
  LoadUnloadableDependency(ref, d);
}

// Returns a shared copy, so the template entry stays valid for the caller even after RemovePrefab.
std::shared_ptr<PrefabRef> GCPrefab::GetPrefabRef(const std::string& path) const {
  auto it = prefab_ref_dict.find(path);
  return it == prefab_ref_dict.end() ? nullptr : it->second;
}

void GCPrefab::IncPrefebRef(const std::string& path) {
  auto it = prefab_ref_dict.find(path);
  if (it == prefab_ref_dict.end()) {
    GCIO::Instance().WriteLine("GE_EXC IncPrefebRef can not find [" + path + "] ");
    return;
  }
  it->second->IncPrefabRefCount();
}

bool GCPrefab::DecPrefebRef(const std::string& path) {
  // The local copy keeps the entry alive through the call below, even if the registry drops it
  // meanwhile.
  std::shared_ptr<PrefabRef> ref = GetPrefabRef(path);
  if (!ref) {
    GCIO::Instance().WriteLine("GE_EXC DecPrefebRef can not find [" + path + "] ");
    // An unknown path answers true, so this result does not prove that a count was lowered.
    return true;
  }
  return ref->DecPrefabRefCount();
}

int32_t GCPrefab::GetPrefabRefCount(const std::string& path) const {
  auto ref = GetPrefabRef(path);
  return ref ? ref->GetPrefabRefCount() : 0;
}

// Drops only the registry's share of the entry. The archive record and its count are not touched
// here.
void GCPrefab::RemovePrefab(const std::string& path) {
  prefab_ref_dict.erase(path);
}

int32_t GCPrefab::GetPrefabTexture(const std::string& prefab_path, TextureType texture_type) const {
  auto ref = GetPrefabRef(prefab_path);
  if (!ref) {
    GCIO::Instance().WriteLine("GE_EXC DebugGetPrefabTexture can not find [" + prefab_path + "] ");
    return 0;
  }
  return ref->GetTexturePointCount(texture_type);
}

void GCPrefab::DebugPrintInfo(int32_t /*max_count*/) const {
  GCIO& io = GCIO::Instance();
  // Counts archives that have a texture sample, not single textures: an archive with ten .png
  // files adds one.
  int textures = 0;
  for (auto& [path, rec] : gc_ab_dict)
    if (rec->texture_point_count > 0) ++textures;
  io.WriteLine("当前预设总数: [" + std::to_string(prefab_ref_dict.size()) + "] ");
  io.WriteLine("ab总数: [" + std::to_string(gc_ab_dict.size()) + "] ");
  io.WriteLine("总贴图数量: [" + std::to_string(textures) + "] ");
  io.WriteLine("总贴图大小: [" + MegabytesText(GetAllABTexturePointCount()) + " MB] ");
  io.WriteLine("非常驻引用常驻导致损耗内存(png): [" + MegabytesText(lost_texture_point) + " MB] ");
}

// GCAssetBundle has no destructor that unloads, so dropping the records leaves their archives and
// assets as they are.
void GCPrefab::Stop() {
  prefab_ref_dict.clear();
  gc_ab_dict.clear();
}

}  // namespace host
