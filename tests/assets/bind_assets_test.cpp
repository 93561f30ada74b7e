#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include "host/assets/assets_links.h"
#include "host/frame/startup_links.h"
#include "host/script/script_modules.h"
#include "tests/assets/host_assets_fixture.h"

namespace {

namespace py = pybind11;

class BindAssetsTest : public gctest::HostAssetsFixture {};

// A script loads a template with a dependency, instantiates it, releases it and sees the
// archive counts fall to zero and the archives unload; the stop link forgets the records.
TEST_F(BindAssetsTest, AScriptLoadsInstantiatesAndReleasesATemplate) {
  host::register_assets_links();
  host::script::LinkHostModule();
  host::script::LinkEngineModule();
  MakeDependency("-d.ab", 4, 4);
  MakeTemplate("t.prefab.ab", {"-d.ab"});
  py::scoped_interpreter interpreter;
  try {
    py::exec(R"py(
import Host
p = Host.GCPrefab.Instance
t = p.LoadPrefab("t.prefab.ab")
assert t is not None and t.name.endswith("t.prefab"), t
assert p.LoadPrefab("t.prefab.ab") == t
assert p.GetPrefabRefCount("t.prefab.ab") == 2
assert p.GetABRefCount("-d.ab") == 1
assert p.GetPrefabTexture("t.prefab.ab", Host.TextureType.TotalTexturePoinCount) == 16
found, rec = p.GetGCAssetBundle("-d.ab")
assert found and rec.RefCount == 1 and rec.NeedUnloadAB is not None
go = t.Instantiate()
assert go.name == "T(Clone)"
assert not p.DecPrefebRef("t.prefab.ab")
assert p.DecPrefebRef("t.prefab.ab")
assert p.GetABRefCount("-d.ab") == 0 and p.GetPrefabRef("t.prefab.ab") is None
assert not t.alive and not rec.NeedUnloadAB
r = Host.AsyncLoadPrefabRequest()
r.ab_path = "t.prefab.ab"
r.context = {"k": 1}
assert r.context["k"] == 1
p.AsyncLoadPrefab(r)
)py");
  } catch (const py::error_already_set& e) {
    FAIL() << e.what();  // read while the interpreter is still up
  }
  EXPECT_EQ(OpenArchives(), 0);
  Frames(20);  // the script's request (no handlers) finishes and registers the template
  EXPECT_EQ(host::GCPrefab::Instance().GetPrefabRefCount("t.prefab.ab"), 1);
  host::StartupLinks::Instance().prefab_stop();
  EXPECT_TRUE(host::GCPrefab::Instance().prefab_ref_dict.empty());
  EXPECT_TRUE(host::GCPrefab::Instance().gc_ab_dict.empty());
}

}  // namespace
