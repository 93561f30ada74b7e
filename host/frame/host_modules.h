// The one way a host folder plugs into the host: through HostModules it declares its script
// binder, components, dispatcher rows, start-up, frame and stop steps, and typed services.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/component_registry.h"
#include "host/frame/startup_steps.h"

namespace host {

namespace script {
class DispatcherTable;
}

// Registers the dispatchers of a folder's callback kinds, in the folder's table order.
using RowAdder = void (*)(script::DispatcherTable& table);

class HostModules {
 public:
  using Register = void (*)(HostModules& modules);

  static HostModules& Instance();

  // Runs a folder's registration; what it declares is filed under its name. A folder
  // registers once; a repeat is ignored.
  void Add(const std::string& folder, Register reg);
  const std::vector<std::string>& folders() const { return folders_; }
  bool Has(const std::string& folder) const;

  // ---- declarations, made from a folder's registration function ----
  // A folder's script binder, and an extension of a class a lower folder's binder defined,
  // kept as opaque functions: their real types name the interpreter's, which only the script
  // bridge knows; it declares and calls them (host/script/script_bindings.h).
  using OpaqueFunction = void (*)();
  void AddScriptBinder(OpaqueFunction bind);
  void ExtendScriptClass(const std::string& class_name, OpaqueFunction extend);
  void AddDispatcherRows(RowAdder add);
  template <class T>
  void AddComponent(const std::string& type) {
    engine::ComponentRegistry::Instance().Register<T>(type);
  }
  // For the engine's own components, which a folder brings in with its own.
  void AddComponents(void (*register_components)()) { register_components(); }
  // A step or service is provided by one folder; a second folder providing it is an error.
  // Outside any folder's registration (a test standing in for a folder) it is replaced.
  void ProvideStep(Step step, std::function<void()> run);
  template <class S>
  void Offer(std::unique_ptr<S> service) {
    S* raw = service.get();
    OfferRaw(&TypeKey<S>, S::kName, raw, std::shared_ptr<void>(std::move(service)));
  }

  // ---- what the host asks of the folders ----
  // The binders in folder order, and the extensions of one class in folder order.
  const std::vector<OpaqueFunction>& script_binders() const { return binders_; }
  std::vector<OpaqueFunction> ScriptClassExtensions(const std::string& class_name) const;
  // Dispatcher rows in table order: by folder, then as each folder added them.
  void AddAllDispatcherRows(script::DispatcherTable& table) const;
  // Runs a step; a step no folder provides does nothing (CheckProviders reported it).
  void RunStep(Step step) const {
    const auto& run = steps_[static_cast<size_t>(step)].run;
    if (run) run();
  }
  bool HasStep(Step step) const { return static_cast<bool>(steps_[static_cast<size_t>(step)].run); }
  // The service a folder offered; null when no folder did (callers fall back to a default).
  template <class S>
  S* Find() const {
    return static_cast<S*>(FindRaw(&TypeKey<S>));
  }
  // The names of the steps and services the start-up chain needs and no folder provides.
  std::vector<std::string> MissingProviders() const;
  // Says each missing provider by name: a warning line in the log each, and in strict mode
  // (tests) an error naming them all.
  void CheckProviders() const;
  void SetStrict(bool strict) { strict_ = strict; }

 private:
  HostModules() = default;
  template <class S>
  static constexpr char TypeKey = 0;

  void OfferRaw(const void* key, const char* name, void* service, std::shared_ptr<void> owner);
  void* FindRaw(const void* key) const;

  struct Extension {
    std::string class_name;
    OpaqueFunction extend;
  };
  struct ProvidedStep {
    std::function<void()> run;
    std::string folder;
  };
  struct Service {
    const void* key;
    const char* name;
    void* service;
    std::shared_ptr<void> owner;
    std::string folder;
  };

  std::string current_;  // the folder whose registration is running
  std::vector<std::string> folders_;
  std::vector<OpaqueFunction> binders_;
  std::vector<Extension> extensions_;
  std::vector<OpaqueFunction> rows_;  // RowAdders, kept opaque like the binders
  std::array<ProvidedStep, kStepCount> steps_;
  std::vector<Service> services_;
  bool strict_ = false;
};

}  // namespace host
