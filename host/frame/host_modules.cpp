/*
 * Keeps the registry through which folders contribute script binders, class extensions, dispatcher
 * rows, start-up steps and services. Add runs a folder's registration with its name in current_;
 * ProvideStep and OfferRaw use that name to refuse a second provider, and replace the earlier one
 * when no name is set. CheckProviders belongs after the folders are added, as it reports what is
 * still without a provider.
 */
#include "host/frame/host_modules.h"

#include <algorithm>

#include "host/frame/error.h"
#include "host/frame/gc_io.h"
#include "host/frame/host_services.h"

namespace host {

HostModules& HostModules::Instance() {
  static HostModules* p = new HostModules;
  return *p;
}

void HostModules::Add(const std::string& folder, Register reg) {
  if (Has(folder)) return;
  // Listed before reg runs, so a registration that adds its own folder again returns at once. A
  // folder whose registration throws stays listed and is not run again.
  folders_.push_back(folder);
  current_ = folder;
  // A registration that fails must not leave its name behind for what follows.
  struct Done {
    std::string& current;
    ~Done() { current.clear(); }
  } done{current_};
  reg(*this);
}

bool HostModules::Has(const std::string& folder) const {
  return std::find(folders_.begin(), folders_.end(), folder) != folders_.end();
}

void HostModules::AddScriptBinder(OpaqueFunction bind) {
  if (std::find(binders_.begin(), binders_.end(), bind) == binders_.end()) binders_.push_back(bind);
}

void HostModules::ExtendScriptClass(const std::string& class_name, OpaqueFunction extend) {
  extensions_.push_back(Extension{class_name, extend});
}

void HostModules::AddDispatcherRows(RowAdder add) {
  // Stored under a common function type; it may be called only after the cast back to RowAdder, as
  // AddAllDispatcherRows does.
  auto f = reinterpret_cast<OpaqueFunction>(add);
  if (std::find(rows_.begin(), rows_.end(), f) == rows_.end()) rows_.push_back(f);
}

void HostModules::ProvideStep(Step step, std::function<void()> run) {
  ProvidedStep& s = steps_[static_cast<size_t>(step)];
  // Outside a folder's registration (a test standing in for a folder) a step is replaced.
  if (s.run && !current_.empty())
    throw Error(std::string("start-up step ") + StepName(step) + " is provided by " + s.folder +
                " already; " + current_ + " provides it again");
  s.run = std::move(run);
  s.folder = current_;
}

// Gives the extensions of one class in the order they were registered, or an empty list.
std::vector<HostModules::OpaqueFunction> HostModules::ScriptClassExtensions(
    const std::string& class_name) const {
  std::vector<OpaqueFunction> out;
  for (const Extension& e : extensions_)
    if (e.class_name == class_name) out.push_back(e.extend);
  return out;
}

void HostModules::AddAllDispatcherRows(script::DispatcherTable& table) const {
  for (OpaqueFunction f : rows_) reinterpret_cast<RowAdder>(f)(table);
}

// Services are told apart by the key's address; name serves only the messages. Replacing one also
// releases the registry's share of the old owner, so a pointer found earlier may no longer be
// valid.
void HostModules::OfferRaw(const void* key, const char* name, void* service,
                           std::shared_ptr<void> owner) {
  for (Service& s : services_) {
    if (s.key != key) continue;
    // Outside a folder's registration (a test standing in for a folder) a service is replaced.
    if (!current_.empty())
      throw Error(std::string("service ") + name + " is offered by " + s.folder + " already; " +
                  current_ + " offers it again");
    s = Service{key, name, service, std::move(owner), current_};
    return;
  }
  services_.push_back(Service{key, name, service, std::move(owner), current_});
}

// Returns null when nothing was offered under the key, so callers must test the result.
void* HostModules::FindRaw(const void* key) const {
  for (const Service& s : services_)
    if (s.key == key) return s.service;
  return nullptr;
}

std::vector<std::string> HostModules::MissingProviders() const {
  std::vector<std::string> missing;
  for (size_t i = 0; i < kStepCount; ++i)
    if (!steps_[i].run) missing.push_back(kStepNames[i]);
  // The intro video is offered as a service and has no entry in steps_, so it needs its own test.
  if (!Find<IntroVideo>()) missing.push_back(IntroVideo::kName);
  return missing;
}

void HostModules::CheckProviders() const {
  std::vector<std::string> missing = MissingProviders();
  std::string all;
  for (const std::string& name : missing) {
    // Each missing name is logged before the throw below, so one run shows them all. strict_
    // decides only whether start-up stops.
    GCIO::Instance().WriteLine("GE_EXC, start-up step " + name + ": no folder provides it");
    all += (all.empty() ? "" : ", ") + name;
  }
  if (strict_ && !missing.empty()) throw Error("start-up steps without a provider: " + all);
}

}  // namespace host
