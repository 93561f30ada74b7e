/*
 * Hands a task's result across threads: a mutex guards the error text, and the release store pairs
 * with the acquire load in IsAsyncComplete.
 */
#include "host/frame/gc_async_task.h"

namespace host {

void GCAsyncTask::AsyncComplete(std::optional<std::string> error) {
  {
    std::lock_guard lk(error_mu_);
    async_error = std::move(error);
  }
  is_async_complete.store(true, std::memory_order_release);
}

std::optional<std::string> GCAsyncTask::GetAsyncError() const {
  std::lock_guard lk(error_mu_);
  return async_error;
}

}  // namespace host
