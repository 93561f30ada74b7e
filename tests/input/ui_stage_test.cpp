// The UI stage as the first touch receiver: switched on it sits in slot 0 and takes presses
// that land on UI objects, turning their release into a click; elsewhere the next slot gets them.
#include <gtest/gtest.h>

#include <memory>

#include "engine/ui/g_object.h"
#include "engine/ui/ui_root.h"
#include "host/input/ui_stage_handler.h"
#include "tests/input/touch_fixture.h"
#include "tests/support/modules_fixture.h"

namespace {

using engine::TouchPhase;
using gctest::kUp;
using host::TouchInput;

class UIStage : public gctest::TouchFixture {
 protected:
  void SetUp() override {
    TouchFixture::SetUp();
    gctest::RegisterTestModules();  // seats the stage on its switch
    auto& root = engine::ui::UIRoot::Instance();
    root.Reset();
    root.SetContentScaleFactor(1000, 500);
    auto b = std::make_unique<engine::ui::GObject>();
    b->SetPosition(0, 0);
    b->SetSize(100, 100);
    button = root.AddChild(std::move(b));
    button->onClick.Set([this](engine::ui::EventContext&) { journal.push_back("ui:click"); });
  }
  void TearDown() override {
    engine::ui::UIRoot::Instance().SetStageOn(false);
    engine::ui::UIRoot::Instance().Reset();
    TouchFixture::TearDown();
  }
  engine::ui::GObject* button = nullptr;
};

TEST_F(UIStage, TheStageTakesPressesOnUIObjectsAndPassesTheRestOn) {
  gctest::Recorder scene("scene", journal);
  auto& root = engine::ui::UIRoot::Instance();
  root.SetStageOn(true);
  root.SetStageOn(true);  // already seated: nothing, no warning
  EXPECT_TRUE(TouchInput::shared().touch_handlers[0] == host::UIStageHandler::Ref());
  TouchInput::SetHandlerEx(
      host::TouchHandlerRef::Owned(std::shared_ptr<host::TouchHandler>(&scene, [](auto*) {})), 1,
      nullptr);

  // Root y counts from the top, screen y from the bottom: root (50, 50) is screen (50, 450).
  Play({{{1, 50, 450}}, {{1, 50, 450, kUp}}, {}});
  EXPECT_EQ(journal, (std::vector<std::string>{"ui:click"}));
  journal.clear();
  Play({{{1, 500, 100}}, {{1, 500, 100, kUp}}, {}});
  EXPECT_EQ(journal, (std::vector<std::string>{"scene:start(500,100)", "scene:end(500,100)",
                                               "scene:clear"}));
  journal.clear();
  // A press on the UI that turns into a drag is no click.
  Play({{{1, 50, 450}}, {{1, 90, 400}}, {{1, 90, 400, kUp}}, {}});
  EXPECT_TRUE(journal.empty());

  root.SetStageOn(false);
  EXPECT_FALSE(TouchInput::shared().touch_handlers[0]);
  EXPECT_EQ(Count(Log(), "GE_EXC"), 0u);
}

}  // namespace
