// The background worker: one thread, started by the first task and stopped after 10 idle
// seconds, whose task completions are run on the main thread in submission order.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <thread>

#include "host/frame/gc_async_task.h"

namespace host {

class GCASync {
 public:
  static GCASync& Instance();

  // Main thread only. Starts the worker and chains Update onto the clock's per-frame
  // delegate when no worker exists.
  void AddTask(std::shared_ptr<GCAsyncTask> task);
  // Ends the worker, waiting at most 10 ms for it. A worker still inside a task is let go:
  // it finishes that task, publishes its result and leaves on its own.
  void Stop();
  // The main-thread step, run every frame while the worker exists.
  void Update();

  // A worker exists and may continue.
  bool IsRun() const;
  bool HasWorker() const { return worker_ != nullptr; }
  // Submitted tasks whose main-thread completion has not run yet.
  size_t PendingCount() const { return sync_task_list.size(); }

  int32_t last_wait_task_second = 0;

 private:
  GCASync();
  struct Queue;
  struct Worker;
  static void WorkerLoop(std::shared_ptr<Queue> queue, std::shared_ptr<Worker> worker);

  // Shared with every worker thread, including one let go by Stop, so that none of them
  // ever reaches into this object.
  std::shared_ptr<Queue> queue_;
  std::shared_ptr<Worker> worker_;
  std::thread thread;
  std::deque<std::shared_ptr<GCAsyncTask>> sync_task_list;
};

}  // namespace host
