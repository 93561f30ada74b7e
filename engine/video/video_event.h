// A multicast event of the video player: handlers added and removed by id, raised over a
// copy so that a handler may remove itself or others while it runs.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class VideoEvent {
 public:
  using Handler = std::function<void(Args...)>;
  int Add(Handler h) {
    handlers_.push_back({++next_id_, std::make_shared<Handler>(std::move(h))});
    return next_id_;
  }
  void Remove(int id) {
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
      if (it->first == id) {
        handlers_.erase(it);
        return;
      }
  }
  void Clear() { handlers_.clear(); }
  size_t size() const { return handlers_.size(); }
  void Invoke(Args... args) {
    auto copy = handlers_;
    for (auto& [id, h] : copy)
      if (Has(id)) (*h)(args...);
  }

 private:
  bool Has(int id) const {
    for (auto& e : handlers_)
      if (e.first == id) return true;
    return false;
  }
  int next_id_ = 0;
  std::vector<std::pair<int, std::shared_ptr<Handler>>> handlers_;
};

}  // namespace engine
