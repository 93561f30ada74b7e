// A work item for the background worker: its work runs on the worker thread, its
// completion on the main thread; the two meet only in the result fields below.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

namespace host {

class GCAsyncTask {
 public:
  GCAsyncTask() = default;
  GCAsyncTask(const GCAsyncTask&) = delete;
  GCAsyncTask& operator=(const GCAsyncTask&) = delete;
  virtual ~GCAsyncTask() = default;

  // Runs on the worker thread; must not touch engine or script objects.
  virtual bool AsyncDoSomething() { return true; }
  // Runs on the main thread once this task and every task submitted before it completed.
  virtual void SyncDoSomething() {}

  // Publishes the result: the error first, then the flag, so that whoever sees the flag
  // also sees the error. Safe from any thread.
  void AsyncComplete(std::optional<std::string> error);
  bool IsAsyncComplete() const { return is_async_complete.load(std::memory_order_acquire); }
  // Null when the background work succeeded.
  std::optional<std::string> GetAsyncError() const;

 private:
  // The error text is guarded as well, so a task completed twice never races a reader.
  mutable std::mutex error_mu_;
  std::optional<std::string> async_error;
  std::atomic<bool> is_async_complete{false};
};

}  // namespace host
