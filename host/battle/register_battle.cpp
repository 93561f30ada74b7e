/*
 * Hooks the battle code into the host through one call: two components under their string names,
 * the script binder, and the rows for the dispatcher.
 */
#include "host/battle/bind_battle.h"
#include "host/battle/fight_mgr.h"
#include "host/battle/fight_team.h"
#include "host/battle/soldier_sprite.h"
#include "host/frame/host_modules.h"
#include "host/script/script_bindings.h"

namespace host {

// The host's entry for battle-report playback.
void RegisterBattle(HostModules& modules) {
  modules.AddComponent<FightMgr>("FightMgr");
  modules.AddComponent<TimedSoldierSprite>("TimedSoldierSprite");
  AddScriptBinder(modules, &bind_battle);
  modules.AddDispatcherRows(&AddBattleRows);
}

}  // namespace host
