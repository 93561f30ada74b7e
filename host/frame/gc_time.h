// The host clock and the per-frame drive: frame count, client milliseconds and seconds on a
// monotonic stopwatch, server Unix time as an offset, lost-focus time, and four delegates.
#pragma once

#include <cstdint>

#include "engine/core/clock.h"
#include "host/frame/delegate.h"

namespace host {

// Most messages a link hands on in one frame (the game server's and the IO tool's); the
// frame's time budget (GCTime::IsRunFrameTime) can end a frame's share sooner.
inline constexpr int kMaxMsgPerUpdate = 99;

class GCTime {
 public:
  static GCTime& Instance();

  void Start();
  void Update();
  void OnApplicationFocus(bool focus);
  // More than 25 ms passed on the stopwatch since this frame's time sample.
  bool IsRunFrameTime() const;

  const EmptyDelegate& UpdateCallback() const { return update_driven; }
  void SetUpdateCallback(EmptyDelegate d) { update_driven = std::move(d); }
  const EmptyDelegate& SecondCallback() const { return second_driven; }
  void SetSecondCallback(EmptyDelegate d) { second_driven = std::move(d); }
  const IntParamDelegate& ApplicationFocusCallback() const { return application_focus_driven; }
  void SetApplicationFocusCallback(IntParamDelegate d) { application_focus_driven = std::move(d); }
  const EmptyDelegate& SyncServerUnixTimeDriven() const { return sync_server_unix_time_driven; }
  void SetSyncServerUnixTimeDriven(EmptyDelegate d) { sync_server_unix_time_driven = std::move(d); }

  int32_t UpdateCnt() const { return update_cnt; }
  int32_t UpdateJap() const { return update_jap; }
  int32_t ClientUpMillisecond() const { return client_up_msecond; }
  int32_t ClientUpSecond() const { return client_up_second; }
  int32_t LostFocusSecond() const { return lost_focus_time_length; }
  int32_t ServerUnixTime() const;
  void SetServerUnixTime(int32_t value);

  int32_t update_cnt = 0;
  int32_t update_jap = 0;
  int32_t client_up_msecond = 0;
  int32_t client_up_second = 0;
  engine::Stopwatch stopwatch;
  int32_t base_client_second = 0;
  int32_t base_server_unixtime = 0;
  int32_t lost_focus_start_time = 0;
  int32_t lost_focus_time_length = 0;
  EmptyDelegate update_driven;
  EmptyDelegate second_driven;
  IntParamDelegate application_focus_driven;
  EmptyDelegate sync_server_unix_time_driven;

 private:
  GCTime() = default;
  void TakeTimeSample();
};

}  // namespace host
