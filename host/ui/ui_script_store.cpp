/*
 * Holds UI objects for scripts and joins their event callbacks into one chain per listener. Keep
 * takes ownership and returns a plain pointer; Take finds the object by that pointer and gives
 * ownership back. For events, the lambda put into the listener is the chain's lasting owner, while
 * the map has only weak pointers to find it again. Dropping the listener's entry therefore ends
 * the chain.
 */
#include "host/ui/ui_script_store.h"

#include <algorithm>

namespace host {

UIObjectStore& UIObjectStore::Instance() {
  // Never deleted, so objects still kept are not destroyed during static destruction at exit.
  static UIObjectStore* p = new UIObjectStore;
  return *p;
}

engine::ui::GObject* UIObjectStore::Keep(std::unique_ptr<engine::ui::GObject> obj) {
  if (!obj) return nullptr;
  kept_.push_back(std::move(obj));
  return kept_.back().get();
}

std::unique_ptr<engine::ui::GObject> UIObjectStore::Take(engine::ui::GObject* obj) {
  // obj is only compared, never dereferenced.
  auto it = std::find_if(kept_.begin(), kept_.end(), [&](const auto& o) { return o.get() == obj; });
  if (it == kept_.end()) return nullptr;
  std::unique_ptr<engine::ui::GObject> out = std::move(*it);
  kept_.erase(it);
  return out;
}

UIListenerChains& UIListenerChains::Instance() {
  static UIListenerChains* p = new UIListenerChains;
  return *p;
}

std::shared_ptr<UIListenerChains::Chain> UIListenerChains::Find(
    const engine::ui::EventListener& listener) const {
  auto it = chains_.find(&listener);
  return it == chains_.end() ? nullptr : it->second.lock();
}

EventCallback1 UIListenerChains::Get(const engine::ui::EventListener& listener) const {
  std::shared_ptr<Chain> chain = Find(listener);
  return chain ? chain->callbacks : EventCallback1();
}

void UIListenerChains::Add(engine::ui::EventListener& listener, const EventCallback1& callbacks) {
  if (callbacks.empty()) return;
  if (std::shared_ptr<Chain> chain = Find(listener)) {
    // The listener's lambda calls through the chain, so extending the chain is enough and no
    // second entry is added.
    chain->callbacks += callbacks;
    return;
  }
  // Expired entries are dropped whenever a new one is made, so the map stays small.
  std::erase_if(chains_, [](const auto& e) { return e.second.expired(); });
  auto chain = std::make_shared<Chain>();
  chain->callbacks = callbacks;
  chains_[&listener] = chain;
  listener.Add([chain](engine::ui::EventContext& context) { chain->callbacks(&context); });
}

void UIListenerChains::Remove(engine::ui::EventListener& listener,
                              const EventCallback1& identities) {
  std::shared_ptr<Chain> chain = Find(listener);
  if (!chain) return;
  // Copied first, because the targets that leave can only be found by comparing before and after.
  EventCallback1 old = chain->callbacks;
  chain->callbacks -= identities;
  for (const auto& t : old.targets()) {
    if (!t.script) continue;
    // A handle that a remaining target still uses must not be disposed.
    bool kept = false;
    for (const auto& n : chain->callbacks.targets()) kept = kept || n.script == t.script;
    if (!kept) t.script->Dispose();
  }
}

void UIListenerChains::Set(engine::ui::EventListener& listener, const EventCallback1& callbacks) {
  // Callables handed again survive the clear: the new chain holds them before the old goes.
  EventCallback1 keep = callbacks;
  listener.Clear();
  Add(listener, keep);
}

}  // namespace host
