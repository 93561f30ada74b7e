/*
 * Connects the update classes to the host's module registry. RegisterUpdate hands over two script
 * binders, fills four start-up and late-update steps, and offers two adapters through which other
 * modules ask for developer rules and release data. The adapters hold no state of their own; they
 * forward to the GCHiddenRule and GCUpdate singletons.
 */
#include "host/frame/error.h"
#include "host/frame/host_modules.h"
#include "host/frame/host_services.h"
#include "host/script/script_bindings.h"
#include "host/update/gc_hidden_rule.h"
#include "host/update/gc_update.h"

namespace host {

// Both binders are declared here by hand, so these signatures must match their definitions or the
// link fails.
void bind_update(pybind11::module_& m);
void bind_client_update(pybind11::module_& m);

namespace {

class Rules final : public DeveloperRules {
 public:
  bool HasResource(const std::string& name) override {
    return GCHiddenRule::Instance().HasResource(name);
  }
  int32_t GameId() override { return GCHiddenRule::Instance().GameID(); }
  bool IsDevelop() override { return GCHiddenRule::Instance().IsDevelop(); }
  void SetNetText(const std::optional<std::string>& text) override {
    GCHiddenRule::Instance().SetNetText(text);
  }
};

class Release final : public ClientRelease {
 public:
  int32_t ReleaseNumber() override { return GCUpdate::Instance().ReleaseNumber(); }
  std::string IOToolName() override { return GCUpdate::Instance().GetIOToolName(); }
  std::string GameLogic() override { return GCUpdate::Instance().GameLogic(); }
};

}  // namespace

void RegisterUpdate(HostModules& modules) {
  AddScriptBinder(modules, &bind_update);
  AddScriptBinder(modules, &bind_client_update);
  // The step bodies look up their singleton when the step runs, not while it is being registered.
  modules.ProvideStep(Step::kHiddenRuleInit, [] { GCHiddenRule::Instance().Init(); });
  // The late hook runs unguarded in the entry component: an error stops here.
  modules.ProvideStep(Step::kHiddenRuleLateUpdate,
                      [] { Guard([] { GCHiddenRule::Instance().LateUpdate(); }); });
  modules.ProvideStep(Step::kSendJoinStep10, [] { GCUpdate::Instance().SendJoinStep(10); });
  modules.ProvideStep(Step::kUpdateStart, [] { GCUpdate::Instance().Start(); });
  modules.Offer<DeveloperRules>(std::make_unique<Rules>());
  modules.Offer<ClientRelease>(std::make_unique<Release>());
}

}  // namespace host
