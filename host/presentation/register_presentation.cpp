#include "host/frame/host_modules.h"
#include "host/presentation/patch_space_align.h"
#include "host/script/script_bindings.h"

namespace host {

void bind_presentation(pybind11::module_& m);

// The host's entry for audio, video, animations and the small visuals.
void RegisterPresentation(HostModules& modules) {
  AddScriptBinder(modules, &bind_presentation);
  // The rich-text parser measures and fills alignment tags from the start.
  PatchSpaceAlign::Instance().InstallHooks();
}

}  // namespace host
