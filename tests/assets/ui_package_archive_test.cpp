// UI packages kept in asset archives: opened through the archive registry, named after the
// archive file, and refused with the archive's path when it holds no description.
#include <gtest/gtest.h>

#include "engine/ui/g_widgets.h"
#include "engine/ui/ui_package.h"
#include "host/assets/gc_prefab.h"
#include "tests/assets/host_assets_fixture.h"
#include "tests/support/modules_fixture.h"

namespace {

// Builds small asset archives on disk, resolves their paths through the prefab registry and opens
// them as UI packages. Test modules are registered once the host fixture is up. Packages live in a
// static list, so TearDown empties it before the host fixture goes down.
class UIPackageArchiveTest : public gctest::HostAssetsFixture {
 protected:
  void SetUp() override {
    HostAssetsFixture::SetUp();
    gctest::RegisterTestModules();
  }
  void TearDown() override {
    engine::ui::UIPackage::RemoveAllPackages();
    HostAssetsFixture::TearDown();
  }
};

TEST_F(UIPackageArchiveTest, APackageOpensFromItsArchiveAndUnknownContentIsRefused) {
  MakeArchive("ui/shop_com.ab", {{"shop_com.json", R"({"components": {"main": {"children": [
      {"type": "button", "name": "buy", "title": "Buy"}]}}})"}});
  const std::string path = host::GCPrefab::Instance().GetGfxABFilePath("ui/shop_com.ab");
  engine::ui::UIPackage* pkg = engine::ui::UIPackage::AddPackage(path);
  ASSERT_NE(pkg, nullptr);
  // The folder and extension are dropped: "ui/shop_com.ab" gives "shop_com", the name CreateObject
  // looks up next.
  EXPECT_EQ(pkg->name(), "shop_com");
  auto main = engine::ui::UIPackage::CreateObject("shop_com", "main");
  ASSERT_TRUE(main);
  // The cast gives null both for a missing child and for one of another type, so the assert below
  // covers both.
  auto* buy = dynamic_cast<engine::ui::GButton*>(main->asCom()->GetChild("buy"));
  ASSERT_NE(buy, nullptr);
  EXPECT_EQ(buy->title, "Buy");

  MakeArchive("ui/empty.ab", {{"readme.txt", "no package here"}});
  EXPECT_THROW(
      engine::ui::UIPackage::AddPackage(host::GCPrefab::Instance().GetGfxABFilePath("ui/empty.ab")),
      std::runtime_error);
  EXPECT_THROW(engine::ui::UIPackage::AddPackage(data.File("absent.ab")), std::runtime_error);
}

}  // namespace
