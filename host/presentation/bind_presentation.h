// The script side of sound and video: Host.GCAudio, Host.GCVideo, the engine's audio source
// and video player they hand out, and the shared random generator.
#pragma once

namespace pybind11 {
class module_;
}

namespace host {

void bind_presentation(pybind11::module_& m);

}  // namespace host
