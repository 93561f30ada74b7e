// The host folders, listed once in layer order, and the registration of a prefix of them:
// gchost registers them all, a test program the folders up to its own and links only those.
#pragma once

#include "host/frame/host_modules.h"

namespace host {

// Each folder's one entry into the host (its register_<folder>.cpp).
void RegisterFrame(HostModules& modules);
void RegisterScript(HostModules& modules);
void RegisterUI(HostModules& modules);
void RegisterNet(HostModules& modules);
void RegisterAssets(HostModules& modules);
void RegisterPlatform(HostModules& modules);
void RegisterUpdate(HostModules& modules);
void RegisterInput(HostModules& modules);
void RegisterPresentation(HostModules& modules);
void RegisterWorldMap(HostModules& modules);
void RegisterInnerCity(HostModules& modules);
void RegisterBattle(HostModules& modules);

enum class Folder {
  kFrame,
  kScript,
  kUI,
  kNet,
  kAssets,
  kPlatform,
  kUpdate,
  kInput,
  kPresentation,
  kWorldMap,
  kInnerCity,
  kBattle,
};
inline constexpr Folder kLastFolder = Folder::kBattle;

// Registers the folders from the frame up to and including `last`, in layer order. Only the
// folders of the prefix are named (the others' functions are never referenced), so a
// program links just those.
template <Folder last = kLastFolder>
void RegisterHostModules(HostModules& modules = HostModules::Instance()) {
  modules.Add("frame", &RegisterFrame);
  if constexpr (last >= Folder::kScript) modules.Add("script", &RegisterScript);
  if constexpr (last >= Folder::kUI) modules.Add("ui", &RegisterUI);
  if constexpr (last >= Folder::kNet) modules.Add("net", &RegisterNet);
  if constexpr (last >= Folder::kAssets) modules.Add("assets", &RegisterAssets);
  if constexpr (last >= Folder::kPlatform) modules.Add("platform", &RegisterPlatform);
  if constexpr (last >= Folder::kUpdate) modules.Add("update", &RegisterUpdate);
  if constexpr (last >= Folder::kInput) modules.Add("input", &RegisterInput);
  if constexpr (last >= Folder::kPresentation) modules.Add("presentation", &RegisterPresentation);
  if constexpr (last >= Folder::kWorldMap) modules.Add("worldmap", &RegisterWorldMap);
  if constexpr (last >= Folder::kInnerCity) modules.Add("innercity", &RegisterInnerCity);
  if constexpr (last >= Folder::kBattle) modules.Add("battle", &RegisterBattle);
}

}  // namespace host
