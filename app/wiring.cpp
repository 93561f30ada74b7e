#include "app/wiring.h"

#include "host/assets/assets_links.h"
#include "host/assets/gc_prefab.h"
#include "host/net/net_startup.h"
#include "host/platform/platform_links.h"
#include "host/script/script_runner.h"
#include "host/update/client_update_links.h"
#include "host/update/gc_update.h"
#include "host/update/update_links.h"

namespace gchost {

// Layer order: the script bridge first, so that later layers can add their bindings to it.
void RegisterAll() {
  host::register_script_links();
  host::register_net_links();
  host::register_assets_links();
  host::register_platform_links();
  host::register_update_links();
  host::register_client_update_links();
  // Private asset names carry the game logic that the client update decides; assets sit
  // below the update layer, so the player joins the two.
  host::GCPrefab::Instance().SetGameLogicSource(
      [] { return host::GCUpdate::Instance().GameLogic(); });
}

bool RunScriptFile(const std::string& path, std::string* error) {
  return host::RunScriptFile(path, error);
}

}  // namespace gchost
