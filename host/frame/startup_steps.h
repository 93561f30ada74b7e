// The steps of the start-up chain, the frame and the stop order that folders above the frame
// provide, each with the name it is reported by when no folder provides it.
#pragma once

#include <cstddef>

namespace host {

enum class Step {
  // Start-up chain, in chain order.
  kAudioInit,           // "AudioPlayer"'s GCAudio.Init
  kHiddenRuleInit,      // GCHiddenRule.Init
  kOSWrapperInit,       // OSWrapper.Init
  kSendJoinStep10,      // GCUpdate.SendJoinStep(10)
  kPythonStart,         // GCPython.Start
  kNetStart,            // GCNet.Start
  kUpdateStart,         // GCUpdate.Start
  kInstallUploadHooks,  // GCHttpGroup's upload hooks on the entry component
  kUIStageOn,           // the UI stage takes input
  // Every frame.
  kNetUpdate,             // GCNet.Update, after the per-frame delegate
  kHiddenRuleLateUpdate,  // GCHiddenRule.LateUpdate
  // Stop order.
  kNetStop,     // GCNet.Stop
  kPrefabStop,  // GCPrefab.Stop
  kPythonStop,  // GCPython.Stop
};

inline constexpr size_t kStepCount = static_cast<size_t>(Step::kPythonStop) + 1;

inline constexpr const char* kStepNames[kStepCount] = {
    "GCAudio.Init",   "GCHiddenRule.Init", "OSWrapper.Init",          "GCUpdate.SendJoinStep(10)",
    "GCPython.Start", "GCNet.Start",       "GCUpdate.Start",          "GCHttpGroup upload hooks",
    "UI stage on",    "GCNet.Update",      "GCHiddenRule.LateUpdate", "GCNet.Stop",
    "GCPrefab.Stop",  "GCPython.Stop",
};

inline const char* StepName(Step step) {
  return kStepNames[static_cast<size_t>(step)];
}

}  // namespace host
