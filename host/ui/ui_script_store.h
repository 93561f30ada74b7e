// What the script side of the UI keeps: the objects scripts created that hang in no window
// yet, and the chains of script callbacks forwarded from the toolkit's event listeners.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/ui/g_object.h"
#include "host/frame/delegate.h"

namespace host {

using EventCallback1 = Delegate<engine::ui::EventContext*>;

// Objects made from packages by scripts are owned here until a component takes them, and
// come back here when a script removes them without disposing them.
class UIObjectStore {
 public:
  static UIObjectStore& Instance();
  engine::ui::GObject* Keep(std::unique_ptr<engine::ui::GObject> obj);
  // Null when the object is not kept here.
  std::unique_ptr<engine::ui::GObject> Take(engine::ui::GObject* obj);
  size_t size() const { return kept_.size(); }

 private:
  UIObjectStore() = default;
  std::vector<std::unique_ptr<engine::ui::GObject>> kept_;
};

// One chain per listener, forwarded by a single entry in that listener. The chain lives as
// long as the entry: when the toolkit drops it (the object is disposed, host code sets its
// own handler) the chain releases its script callables, so nothing is reported as leaked.
class UIListenerChains {
 public:
  static UIListenerChains& Instance();
  void Add(engine::ui::EventListener& listener, const EventCallback1& callbacks);
  // Removes by identity and releases the script callables that left the chain.
  void Remove(engine::ui::EventListener& listener, const EventCallback1& identities);
  // Replaces every callback of the listener, the host's included, as the toolkit's Set does.
  void Set(engine::ui::EventListener& listener, const EventCallback1& callbacks);
  void Clear(engine::ui::EventListener& listener) { listener.Clear(); }
  // The script chain of a listener (empty when it has none).
  EventCallback1 Get(const engine::ui::EventListener& listener) const;

 private:
  struct Chain {
    EventCallback1 callbacks;
    ~Chain() { TryDisposeScriptHandles(callbacks); }
  };
  UIListenerChains() = default;
  std::shared_ptr<Chain> Find(const engine::ui::EventListener& listener) const;

  // Keyed by address: an entry expires with its chain before the address can be reused.
  std::map<const engine::ui::EventListener*, std::weak_ptr<Chain>> chains_;
};

}  // namespace host
