/*
 * Keeps UI labels for inner city entities, each a scene object with optional countdown texts. The
 * manager files a label under a key of entity and component, taking it from that component's pool
 * or making a new one; made_ owns the labels, while the pool and the table hold plain pointers.
 * Reset applies what a label's public fields hold, so they have to be filled before it. The
 * manager's tick refreshes the countdowns of filed labels only, as pooled ones have left the
 * table.
 */
#include "host/innercity/inner_city_ui_mgr.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/display_settings.h"
#include "engine/ui/ui_kinds.h"
#include "engine/ui/ui_panel.h"
#include "host/frame/error.h"
#include "host/frame/gc_help.h"
#include "host/frame/gc_time.h"
#include "host/presentation/count_down_format.h"

namespace host {

namespace {

// Either search may find nothing, so a component without this countdown simply leaves the label a
// null text.
engine::ui::GTextField* CdIn(engine::ui::GComponent* ui, const char* child) {
  if (!ui) return nullptr;
  engine::ui::GObject* c = engine::ui::FindChildInDepth(*ui, child);
  engine::ui::GComponent* com = c ? c->asCom() : nullptr;
  engine::ui::GObject* cd = com ? engine::ui::FindChildInDepth(*com, "cd") : nullptr;
  return cd ? cd->asTextField() : nullptr;
}

}  // namespace

InnerCityUI::InnerCityUI(int32_t id) : ui_component_string_id_(id) {
  InnerCityUIMgr& m = InnerCityUIMgr::Instance();
  engine::GameObject* obj = engine::SceneManager::Instance().CreateGameObject("InnerCityUI");
  go = obj;
  obj->transform().SetParent(&m.InnerCityUIRoot()->transform());
  // Package and shader names are read from the manager at this moment, so they must be set before
  // the first label is made; later changes reach new labels only.
  ui_panel = engine::ui::AddUIPanel(*obj, m.InnerCityUIPackageName,
                                    GCHelp::Instance().GetString(id), m.ImageShaderName);
  cd_text = CdIn(ui_panel->ui(), "build_time");
  progress_cd_text = CdIn(ui_panel->ui(), "progress");
}

engine::ui::GComponent* InnerCityUI::UI() const {
  return go.GetLive() ? ui_panel->ui() : nullptr;
}

void InnerCityUI::Reset() {
  engine::GameObject* obj = go.GetLive();
  if (!obj) return;
  if (engine::ui::GComponent* ui = UI()) ui->set_visible(true);
  ui_panel->SetSortingOrder(_sorting_order, true);
  const float v = static_cast<float>(_scale_value10000) / 10000.f;
  obj->transform().SetLocalScale(engine::Vector3(v));
  // Offsets are stored in ten-thousandths: a grid x of 3 with _dx10000 at 5000 puts the label at
  // 3.5.
  obj->transform().SetLocalPosition(
      engine::Vector3(_grid_x + static_cast<float>(_dx10000) / 10000.f,
                      _grid_y + static_cast<float>(_dy10000) / 10000.f, 20));
  if (_end_time > 0) {
    // A running countdown is written at once instead of waiting for the next tick; an expired one
    // is zeroed so that the manager's tick skips it.
    if (GCTime::Instance().ServerUnixTime() < _end_time)
      CallPerSecond();
    else
      _end_time = 0;
  }
}

void InnerCityUI::CallPerSecond() {
  // Widened to 64 bits before subtracting, and capped below for the 32-bit formatter. With an end
  // of 1090 and a server time of 1000, 90 seconds are shown; at 0 the last text stays.
  const int64_t remaining = static_cast<int64_t>(_end_time) - GCTime::Instance().ServerUnixTime();
  if (remaining <= 0 || !go.GetLive()) return;
  if (!progress_cd_text && !cd_text) return;
  // One buffer for all labels: a steady countdown formats without allocating.
  static std::string scratch;
  FormatRemaining(scratch, InnerCityUIMgr::Instance().CountDownFormatTemp,
                  static_cast<int32_t>(std::min<int64_t>(remaining, INT32_MAX)));
  for (engine::ui::GTextField* t : {progress_cd_text, cd_text})
    if (t && t->text() != scratch) t->SetText(scratch);
}

void InnerCityUI::Clear() {
  if (engine::GameObject* obj = go.GetLive()) {
    const float y = obj->transform().localPosition().y;
    obj->transform().SetLocalPosition(engine::Vector3(0, y, 0));
  }
  if (engine::ui::GComponent* ui = UI()) ui->set_visible(false);
  _left = _top = _dx10000 = _dy10000 = _end_time = _scale_value10000 = _sorting_order = 0;
}

void InnerCityUI::Destroy() {
  if (engine::GameObject* obj = go.GetLive()) engine::SceneManager::Instance().Destroy(obj);
  go = nullptr;
  cd_text = progress_cd_text = nullptr;
}

void InnerCityUI::SetGOParent(engine::Transform* root) {
  if (engine::GameObject* obj = go.GetLive()) obj->transform().SetParent(root);
}

InnerCityUIMgr& InnerCityUIMgr::Instance() {
  // Allocated once and not deleted, so the callback the constructor registers with GCTime keeps a
  // valid this until exit.
  static InnerCityUIMgr* m = new InnerCityUIMgr;
  return *m;
}

InnerCityUIMgr::InnerCityUIMgr() {
  InnerCityUIRoot();
  GCTime& t = GCTime::Instance();
  t.SetSecondCallback(t.SecondCallback() +
                      EmptyDelegate::Member<&InnerCityUIMgr::CallPerSecond>(this));
}

engine::GameObject* InnerCityUIMgr::InnerCityUIRoot() {
  if (engine::GameObject* root = root_.GetLive()) return root;
  auto& scenes = engine::SceneManager::Instance();
  engine::GameObject* root = scenes.CreateGameObject("InnerCityUIRoot");
  scenes.DontDestroyOnLoad(root);
  root_ = root;
  return root;
}

int64_t InnerCityUIMgr::GridObjectToKey(int64_t entity_gid, int32_t string_id) {
  // Entity 5 with component 7 gives 5 * 4294967296 + 7 = 21474836487. The shift is done unsigned
  // so that a negative entity id is well defined, and it keeps the low 32 bits of the id.
  return static_cast<int64_t>(static_cast<uint64_t>(entity_gid) << 32) +
         static_cast<int64_t>(string_id);
}

InnerCityUI* InnerCityUIMgr::Make(int32_t id) {
  made_.push_back(std::make_unique<InnerCityUI>(id));
  return made_.back().get();
}

void InnerCityUIMgr::Forget(InnerCityUI* ui) {
  auto it = std::find_if(made_.begin(), made_.end(), [ui](auto& p) { return p.get() == ui; });
  if (it == made_.end()) return;
  // The order of made_ has no meaning, so a swap with the last avoids shifting. The pop deletes
  // the label, and ui dangles afterwards.
  std::swap(*it, made_.back());
  made_.pop_back();
}

InnerCityUI* InnerCityUIMgr::File(int64_t entity_gid, int32_t id, bool pooled) {
  const int64_t key = GridObjectToKey(entity_gid, id);
  if (inner_city_ui_dict.count(key)) return nullptr;
  InnerCityUI* ui = pooled ? GetInnerCityUIFromPool(id) : Make(id);
  inner_city_ui_dict[key] = ui;
  return ui;
}

InnerCityUI* InnerCityUIMgr::Unfile(int64_t entity_gid, int32_t id) {
  auto it = inner_city_ui_dict.find(GridObjectToKey(entity_gid, id));
  if (it == inner_city_ui_dict.end()) return nullptr;
  InnerCityUI* ui = it->second;
  inner_city_ui_dict.erase(it);
  return ui;
}

InnerCityUI* InnerCityUIMgr::AddInnerCityUI(int64_t entity_gid, int32_t id) {
  return File(entity_gid, id, true);
}

InnerCityUI* InnerCityUIMgr::CreateInnerCityUI(int64_t entity_gid, int32_t id) {
  return File(entity_gid, id, false);
}

void InnerCityUIMgr::RemoveInnerCityUI(int64_t entity_gid, int32_t id) {
  if (InnerCityUI* ui = Unfile(entity_gid, id)) BackInnerCityUIToPool(ui);
}

void InnerCityUIMgr::DestroyInnerCityUI(int64_t entity_gid, int32_t id) {
  if (InnerCityUI* ui = Unfile(entity_gid, id)) {
    ui->Destroy();
    Forget(ui);
  }
}

void InnerCityUIMgr::RemoveAllUI() {
  for (auto& [key, ui] : inner_city_ui_dict) {
    ui->Clear();
    BackInnerCityUIToPool(ui);
  }
  inner_city_ui_dict.clear();
}

InnerCityUI* InnerCityUIMgr::GetInnerCityUIFromPool(int32_t id) {
  // Indexing creates an empty stack on first use, and that entry is what later tells
  // BackInnerCityUIToPool that the component is pooled.
  std::vector<InnerCityUI*>& stack = inner_city_ui_pool[id];
  InnerCityUI* ui;
  if (!stack.empty()) {
    ui = stack.back();
    stack.pop_back();
  } else {
    ui = Make(id);
  }
  // The scale field is 0 on a new label and on one that Clear has emptied, so the label has no
  // size until the fields are filled and Reset runs again.
  ui->Reset();
  return ui;
}

void InnerCityUIMgr::BackInnerCityUIToPool(InnerCityUI* ui) {
  ui->Clear();
  auto it = inner_city_ui_pool.find(ui->UIComponentStringID());
  if (it != inner_city_ui_pool.end()) {
    it->second.push_back(ui);
    return;
  }
  // A label made unpooled for a component never pooled would be left with no owner that
  // reaches it: it is destroyed instead.
  ui->Destroy();
  Forget(ui);
}

void InnerCityUIMgr::CallPerSecond() {
  for (auto& [key, ui] : inner_city_ui_dict)
    if (ui->_end_time > 0) Guard([ui = ui] { ui->CallPerSecond(); });
}

}  // namespace host
