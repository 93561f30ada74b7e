/*
 * Drives the host once per frame from a stopwatch. Update takes a time sample, which may fire the
 * per-second delegate, then runs the per-frame delegate and last the network step. The clock
 * values move only when a sample is taken, whereas IsRunFrameTime reads the running stopwatch to
 * see how much of the frame is used.
 */
#include "host/frame/gc_time.h"

#include <exception>

#include "host/frame/error.h"
#include "host/frame/frame_profiler.h"
#include "host/frame/gc_io.h"

namespace host {

GCTime& GCTime::Instance() {
  static GCTime* t = new GCTime;
  return *t;
}

void GCTime::Start() {
  // Readings of an earlier start would hold the new stopwatch back until it passed them.
  update_jap = client_up_msecond = client_up_second = 0;
  lost_focus_start_time = lost_focus_time_length = 0;
  stopwatch = engine::Stopwatch();
  stopwatch.Start();
}

void GCTime::TakeTimeSample() {
  int32_t ms = static_cast<int32_t>(static_cast<uint32_t>(stopwatch.ElapsedMilliseconds()));
  // A wrapped or backwards reading holds the clock where it was.
  if (ms < client_up_msecond) ms = client_up_msecond;
  update_jap = ms - client_up_msecond;
  client_up_msecond = ms;
  int32_t s = ms / 1000;
  // Fires once per change, not once per second passed: a jump from 4 to 9 runs the delegate a
  // single time.
  if (s != client_up_second) {
    client_up_second = s;
    if (second_driven) FrameProfiler::Run(FrameProfiler::Chain::kPerSecond, second_driven);
  }
  // A start of 0 means the focus is held. Moving the start forward keeps a second from counting
  // twice: start 10 at second 12 adds 2 and becomes 12.
  if (lost_focus_start_time >= 1 && client_up_second > lost_focus_start_time) {
    lost_focus_time_length += client_up_second - lost_focus_start_time;
    lost_focus_start_time = client_up_second;
  }
}

void GCTime::Update() {
  update_cnt = static_cast<int32_t>(static_cast<uint32_t>(update_cnt) + 1u);
  TakeTimeSample();
  if (update_driven) {
    try {
      FrameProfiler::Run(FrameProfiler::Chain::kPerFrame, update_driven);
    } catch (const std::exception& e) {
      // Caught here so that a failing subscriber does not keep the network step from running this
      // frame.
      GCIO::Instance().WriteLine(FullErrorText(e));
    }
  }
  // The network driver's step runs after the per-frame delegate, outside its guard.
  FrameProfiler::Run(Step::kNetUpdate);
}

void GCTime::OnApplicationFocus(bool focus) {
  lost_focus_start_time = focus ? 0 : client_up_second;
  TakeTimeSample();
  if (application_focus_driven) application_focus_driven(focus ? 1 : 0);
}

bool GCTime::IsRunFrameTime() const {
  return stopwatch.ElapsedMilliseconds() - static_cast<int64_t>(client_up_msecond) > 25;
}

int32_t GCTime::ServerUnixTime() const {
  // Server time is the last value set plus the seconds since: 1000 set at second 20 reads 1005 at
  // second 25. Unsigned arithmetic keeps an overflow defined.
  uint32_t v = static_cast<uint32_t>(client_up_second) +
               static_cast<uint32_t>(base_server_unixtime) -
               static_cast<uint32_t>(base_client_second);
  return static_cast<int32_t>(v);
}

void GCTime::SetServerUnixTime(int32_t value) {
  base_server_unixtime = value;
  base_client_second = client_up_second;
  if (sync_server_unix_time_driven) sync_server_unix_time_driven();
}

}  // namespace host
