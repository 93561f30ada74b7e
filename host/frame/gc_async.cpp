/*
 * Passes each task through two queues: the worker thread drains async_task_list and does the
 * background work, while Update walks sync_task_list on the main thread and runs the completions.
 * The only signal between them is the task's own completion flag, which Update polls. Tasks still
 * queued when Stop ends a worker stay in the shared queue for the next worker that AddTask starts.
 */
#include "host/frame/gc_async.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "host/frame/error.h"
#include "host/frame/gc_io.h"
#include "host/frame/gc_time.h"

namespace host {

struct GCASync::Queue {
  std::mutex lock_obj;
  std::deque<std::shared_ptr<GCAsyncTask>> async_task_list;
};

// One per worker thread: a restarted worker gets a fresh flag, so a worker that Stop let
// go cannot be revived by the restart and run next to the new one.
struct GCASync::Worker {
  std::atomic<bool> is_run{true};
  std::mutex mu;
  std::condition_variable ended_cv;
  bool ended = false;
};

GCASync& GCASync::Instance() {
  // Never deleted, so no destructor meets a running thread at exit; destroying a joinable
  // std::thread ends the process.
  static GCASync* p = new GCASync;
  return *p;
}

GCASync::GCASync() : queue_(std::make_shared<Queue>()) {}

bool GCASync::IsRun() const {
  return worker_ && worker_->is_run.load();
}

void GCASync::AddTask(std::shared_ptr<GCAsyncTask> task) {
  sync_task_list.push_back(task);
  {
    std::lock_guard lk(queue_->lock_obj);
    queue_->async_task_list.push_back(std::move(task));
  }
  if (worker_) return;
  worker_ = std::make_shared<Worker>();
  last_wait_task_second = GCTime::Instance().ClientUpSecond();
  // Assigning over a joinable thread would end the process too. A null worker_ guarantees that
  // Stop has joined or detached the previous one.
  thread = std::thread(&GCASync::WorkerLoop, queue_, worker_);
  GCTime& t = GCTime::Instance();
  t.SetUpdateCallback(t.UpdateCallback() + EmptyDelegate::Member<&GCASync::Update>(this));
}

void GCASync::WorkerLoop(std::shared_ptr<Queue> queue, std::shared_ptr<Worker> worker) {
  while (worker->is_run.load()) {
    std::shared_ptr<GCAsyncTask> task;
    {
      std::lock_guard lk(queue->lock_obj);
      if (!queue->async_task_list.empty()) {
        task = std::move(queue->async_task_list.front());
        queue->async_task_list.pop_front();
      }
    }
    if (!task) {
      // Real time on purpose: the worker is not frame-driven and must not move a virtual
      // clock.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    std::optional<std::string> error;
    try {
      if (!task->AsyncDoSomething()) error = "Task AsyncDoSomething Fail";
    } catch (const std::exception& e) {
      error = e.what();
    } catch (...) {
      error = "Task AsyncDoSomething raised an unknown error";
    }
    // Reached after failures and exceptions as well, because a task left incomplete would hold up
    // every later one in Update.
    task->AsyncComplete(std::move(error));
  }
  std::lock_guard lk(worker->mu);
  // Set under the mutex so that Stop cannot miss the wake-up between its check and its wait.
  worker->ended = true;
  worker->ended_cv.notify_all();
}

void GCASync::Update() {
  GCTime& t = GCTime::Instance();
  while (!sync_task_list.empty()) {
    // Refreshed while the front task is still unfinished, so a long task does not count as idle
    // time.
    last_wait_task_second = t.ClientUpSecond();
    std::shared_ptr<GCAsyncTask> task = sync_task_list.front();
    // Later tasks wait for this one even when they finished first.
    if (!task->IsAsyncComplete()) break;
    // Removed before its completion runs, so a completion that adds tasks finds the queue
    // consistent. A failed task has its error logged and still gets SyncDoSomething.
    sync_task_list.pop_front();
    if (auto error = task->GetAsyncError()) GCIO::Instance().WriteLine(*error);
    Guard([&] { task->SyncDoSomething(); });
  }
  // After a last wait at second 100, second 110 is not yet enough; 111 stops the worker.
  if (last_wait_task_second + 10 < t.ClientUpSecond()) Stop();
}

void GCASync::Stop() {
  if (!worker_) return;
  worker_->is_run.store(false);
  bool ended;
  {
    std::unique_lock lk(worker_->mu);
    ended = worker_->ended_cv.wait_for(lk, std::chrono::milliseconds(10),
                                       [&] { return worker_->ended; });
  }
  if (ended)
    thread.join();
  else
    thread.detach();
  worker_.reset();
  GCTime& t = GCTime::Instance();
  t.SetUpdateCallback(t.UpdateCallback() - EmptyDelegate::Member<&GCASync::Update>(this));
}

}  // namespace host
