// The links of the start-up chain and the stop order that live in higher host layers.
// Each layer installs its own links from its registration function; empty links are skipped.
#pragma once

#include <functional>

namespace engine {
class GameObject;
}

namespace host {

struct StartupLinks {
  static StartupLinks& Instance() {
    static StartupLinks* p = new StartupLinks;
    return *p;
  }

  // Start-up chain, in chain order.
  // Plays "start.mp4" on the "VideoPlayer" object and calls on_ended when it ends; false
  // when the object carries no video component.
  std::function<bool(engine::GameObject& video_player, std::function<void()> on_ended)>
      play_intro_video;
  std::function<void()> unload_intro_video;    // step 2
  std::function<void()> audio_init;            // step 4, "AudioPlayer"'s GCAudio.Init
  std::function<void()> hidden_rule_init;      // step 5, GCHiddenRule.Init
  std::function<void()> os_wrapper_init;       // step 6, OSWrapper.Init
  std::function<void()> send_join_step_10;     // step 9, GCUpdate.SendJoinStep(10)
  std::function<void()> python_start;          // step 10, GCPython.Start
  std::function<void()> net_start;             // step 11, GCNet.Start
  std::function<void()> update_start;          // step 12, GCUpdate.Start
  std::function<void()> install_upload_hooks;  // step 13, GCHttpGroup upload hooks
  std::function<void()> ui_stage_on;           // step 14

  // Late update and stop order.
  std::function<void()> hidden_rule_late_update;  // GCHiddenRule.LateUpdate
  std::function<void()> net_stop;                 // stop step 2
  std::function<void()> prefab_stop;              // stop step 3
  std::function<void()> python_stop;              // stop step 4
};

}  // namespace host
