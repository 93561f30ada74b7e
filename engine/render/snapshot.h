// Pictures asked for by tools and scripts: written after the frame that asked (or the frame
// named), so that nothing is drawn in runs and frames that ask for none.
#pragma once

#include <string>
#include <vector>

#include "engine/render/camera.h"

namespace engine {

class Snapshots {
 public:
  static Snapshots& Instance();
  // The screen's picture is written to path once the current frame is done (by a frame
  // hook installed on the first request).
  void Request(const std::string& path);
  bool pending() const { return !pending_.empty(); }
  // Writes every pending picture (one drawing for all); false if any failed, each failure
  // told in one error line.
  bool WritePending();
  // Forgets pending pictures (tests).
  void Clear() { pending_.clear(); }

  // Draws the screen now and writes it; false with one error line on failure.
  static bool WriteScreen(const std::string& path);
  static bool WriteCamera(const Camera& camera, const std::string& path);

 private:
  Snapshots() = default;
  std::vector<std::string> pending_;
  bool hooked_ = false;
};

}  // namespace engine
