// The host's entry component: its start hook opens the log, plays the intro on the first
// run and runs the start-up chain; its frame hooks drive the clock; its destroy hook stops.
#pragma once

#include <optional>
#include <string>

#include "engine/core/component.h"
#include "host/frame/delegate.h"

namespace host {

class GCInit : public engine::Component {
 public:
  // The entry component of the running host (the first live one); null when there is none.
  static GCInit* Live();

  void OnStart() override;
  void OnUpdate() override;
  void OnLateUpdate() override;
  void OnFocus(bool focus) override;
  void OnPause(bool pause) override;
  void OnDestroy() override;

  void StartGame();
  void HttpUpload(const std::string& url, const std::string& relative_file_path);
  void HttpUploadEx(const std::string& url, const ByteArray& bytes);

  bool video_played() const { return video_played_; }
  bool chain_done() const { return chain_done_; }
  // What stopped the start-up chain (the error's message), once a step other than the
  // individually guarded ones failed; the host itself keeps running its frame hooks.
  const std::optional<std::string>& startup_error() const { return startup_error_; }

 private:
  bool ShouldPlayIntro();
  void PlayIntroVideo();
  void StartUpload(const std::string& url, const ByteArray& bytes);

  bool video_played_ = false;  // stands for com_video: the intro video was started
  bool chain_done_ = false;
  std::optional<std::string> startup_error_;
};

// Keeps its scene object across scene loads; nothing else.
class GCDontDestroyOnLoad : public engine::Component {
 public:
  void OnCreate() override;
};

}  // namespace host
