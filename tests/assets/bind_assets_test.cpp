#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/script/delegate_bridge.h"
#include "host/script/gc_python.h"
#include "host/script/script_modules.h"
#include "tests/assets/host_assets_fixture.h"
#include "tests/support/modules_fixture.h"

namespace {

namespace py = pybind11;

class BindAssetsTest : public gctest::HostAssetsFixture {
 protected:
  void TearDown() override {
    host::GCPython::Instance().Stop();
    HostAssetsFixture::TearDown();
  }
  // Starts the host's interpreter (so that dispatchers call scripts) with the asset layer
  // linked. Its library folder is the system's standard library of the same version.
  void StartPython() {
    gctest::RegisterTestModules();
    std::string lib = internal.File("python/lib");
    std::filesystem::create_directories(lib);
    std::string version = std::to_string(PY_MAJOR_VERSION) + "." + std::to_string(PY_MINOR_VERSION);
    std::filesystem::create_directory_symlink("/usr/lib/python" + version,
                                              lib + "/python" + version);
    host::GCPython::Instance().Start();
    ASSERT_TRUE(host::GCPython::Instance().IsRunning());
  }
  // Runs statements in __main__ with Host imported; a script error fails the test.
  void Run(const std::string& code) {
    py::gil_scoped_acquire gil;
    try {
      py::exec("import Host, weakref\n" + code, py::module_::import("__main__").attr("__dict__"));
    } catch (py::error_already_set& e) {
      ADD_FAILURE() << e.what();
    }
  }
  // Frames until the script's flag `done` is true; the number of frames, -1 when never.
  int RunUntilDone(int n = 40) {
    for (int i = 1; i <= n; ++i) {
      Frames(1);
      py::gil_scoped_acquire gil;
      if (py::module_::import("__main__").attr("done").cast<bool>()) return i;
    }
    return -1;
  }
  bool LeakLogged() const { return LogContains("memory leak("); }
  std::string LogText() const {
    std::string text;
    for (const auto& l : Log()) text += l + "\n";
    return text;
  }
};

// A script loads a template with a dependency, instantiates it, releases it and sees the
// archive counts fall to zero and the archives unload; the stop link forgets the records.
TEST_F(BindAssetsTest, AScriptLoadsInstantiatesAndReleasesATemplate) {
  gctest::RegisterTestModules();
  host::script::AppendBuiltinModules();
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
  host::HostModules::Instance().RunStep(host::Step::kPrefabStop);
  EXPECT_TRUE(host::GCPrefab::Instance().prefab_ref_dict.empty());
  EXPECT_TRUE(host::GCPrefab::Instance().gc_ab_dict.empty());
}

// A script loads a template asynchronously: its callables see each progress stage and the
// request itself with its fields, and are released when the load is over.
TEST_F(BindAssetsTest, AScriptLoadsATemplateAsynchronouslyThroughCallables) {
  MakeDependency("-d.ab", 4, 4);
  MakeTemplate("t.prefab.ab", {"-d.ab"});
  StartPython();
  Run(R"py(
seen = []
done = False
def on_progress(r):
    seen.append(("progress", round(r.progress, 1), r is req))
def on_complete(r):
    global done
    done = True
    seen.append(("complete", r is req, r.prefab_name, r.prefab_ref.GetPrefabRefCount(),
                 r.prefab_ref.PrefabObj.name.endswith("t.prefab"), r.context["k"]))
req = Host.AsyncLoadPrefabRequest()
req.ab_path = "t.prefab.ab"
req.context = {"k": 7}
req.progress_eh = on_progress
req.complete_eh = on_complete
assert len(req.complete_eh) == 1 and len(req.progress_eh) == 1
# A delegate value read back can be combined and stored again without a second dispatcher.
req.complete_eh = req.complete_eh - on_complete + on_complete
assert len(req.complete_eh) == 1
released = [weakref.ref(on_progress), weakref.ref(on_complete)]
del on_progress, on_complete
Host.GCPrefab.Instance.AsyncLoadPrefab(req)
)py");
  ASSERT_GT(RunUntilDone(), 0) << LogText();
  Run(R"py(
assert seen == [("progress", 0.3, True), ("progress", 0.8, True), ("progress", 0.9, True),
                ("complete", True, "t.prefab", 1, True, 7)], seen
assert not req.complete_eh and not req.progress_eh
assert [r() for r in released] == [None, None]
)py");
  Frames(2);  // the leak check runs every frame
  EXPECT_FALSE(LeakLogged()) << LogText();
}

// A script loads a scene and unloads it again: progress each frame, the outcome and the
// context on the request; a request the script dropped releases its callables once the
// manager lets it go too.
TEST_F(BindAssetsTest, AScriptLoadsAndUnloadsASceneThroughCallables) {
  MakeArchive("scene/battle.ab", {{"Battle.scene", R"({"roots": [{"name": "Ground"}]})"}});
  StartPython();
  Run(R"py(
progress = []
outcome = []
done = False
def on_progress(r):
    progress.append(r.progress)
def on_complete(r):
    global done
    done = True
    outcome.append((r is req, r.success, r.context, r.ab_path))
req = Host.AsyncLoadSceneRequest()
req.ab_path = "scene/battle.ab"
req.context = "battle"
req.complete_handle_type = Host.AsyncLoadSceneCompleteHandleType.unload_true
req.progress_eh = on_progress
req.complete_eh = on_complete
released = [weakref.ref(on_progress), weakref.ref(on_complete)]
del on_progress, on_complete
Host.GCSceneMgr.Instance.AsyncLoadScene(req)
)py");
  ASSERT_GT(RunUntilDone(), 0) << LogText();
  EXPECT_NE(engine::SceneManager::Instance().Find("Ground"), nullptr);
  Run(R"py(
assert outcome == [(True, True, "battle", "scene/battle.ab")], outcome
assert progress and all(0 <= p <= 1 for p in progress), progress
assert any(p < 0.9 for p in progress) and progress[-1] >= 0.9, progress
assert progress == sorted(progress), progress
done = False
unload = []
u = Host.AsyncUnloadSceneRequest()
u.name = "Battle"
u.progress_eh = lambda r: unload.append(("progress", r is u, r.progress))
def on_unloaded(r):
    global done
    done = True
    unload.append(("complete", r is u, r.success))
u.complete_eh = on_unloaded
del on_unloaded
Host.GCSceneMgr.Instance.AsyncUnloadScene(u)
)py");
  ASSERT_GT(RunUntilDone(), 0) << LogText();
  EXPECT_EQ(engine::SceneManager::Instance().Find("Ground"), nullptr);
  Run(R"py(
assert unload[-1] == ("complete", True, True) and len(unload) > 1, unload
assert all(e[1] for e in unload), unload
# The manager still holds the finished load; the next load replaces it.
del req
assert [r() for r in released] != [None, None]
done = False
nxt = Host.AsyncLoadSceneRequest()
nxt.ab_path = "scene/absent.ab"
def finish(r):
    global done
    done = True
nxt.complete_eh = finish
Host.GCSceneMgr.Instance.AsyncLoadScene(nxt)
assert [r() for r in released] == [None, None]
u.progress_eh = None
u.complete_eh = None
nxt.complete_eh = None
)py");
  Frames(2);
  EXPECT_FALSE(LeakLogged()) << LogText();
}

// The asset layer adds its rows after the bridge's own, in table order. The archive open's
// handler and the template error handler have no row: a callable there is refused with the
// warning, while None and delegate values are still taken.
TEST_F(BindAssetsTest, RequestRowsFollowTheBridgeRowsAndUnregisteredKindsAreRefused) {
  StartPython();
  std::vector<std::string> kinds;
  for (const auto& row : host::script::DispatcherTable::Instance().rows())
    kinds.push_back(row.kind + " " + row.dispatcher);
  ASSERT_GE(kinds.size(), 25u);
  EXPECT_EQ(kinds[10], "IntVector3Delegate GCIntVector3Dispatcher");
  // The UI toolkit's folder lies below the assets': its rows come first, as in the table.
  EXPECT_EQ(std::vector<std::string>(kinds.begin() + 11, kinds.begin() + 25),
            (std::vector<std::string>{
                "EventCallback0 GCEmptyDispatcher",
                "EventCallback1 GCFguiParamDispatcher",
                "ListItemRenderer GCListItemDispatcher",
                "ListItemProvider GCIntParamDispatcher",
                "TreeNodeCreateCell TreeNodeCreateCellDispatcher",
                "TreeNodeRender TreeNodeRenderDispatcher",
                "TreeNodeWillExpand TreeNodeWillExpandDispatcher",
                "PlayCompleteCallback GCEmptyDispatcher",
                "AsyncLoadSceneCompleteHandler GCAsyncLoadSceneCompleteDispatcher",
                "AsyncLoadSceneProgressHandler GCAsyncLoadSceneProgressDispatcher",
                "AsyncUnloadSceneCompleteHandler GCAsyncUnloadSceneCompleteDispatcher",
                "AsyncUnloadSceneProgressHandler GCAsyncUnloadSceneProgressDispatcher",
                "AsyncLoadPrefabCompleteHandler GCAsyncLoadPrefabCompleteDispatcher",
                "AsyncLoadPrefabProgressHandler GCAsyncLoadPrefabProgressDispatcher",
            }));

  MakeArchive("x.ab", {{"x.txt", "x"}});
  Run(R"py(
calls = []
r = Host.AsyncLoadPrefabRequest()
assert len(r.error_eh) == 1        # the shared handler that does nothing
r.error_eh = lambda q: calls.append(q)
assert not r.error_eh              # refused: no callback at all
r.complete_eh = lambda q: calls.append(q)
r.error_eh = r.complete_eh         # a delegate value is taken as it is
assert len(r.error_eh) == 1
r.error_eh = None
r.complete_eh = None
Host.GCPrefab.Instance.AsyncLoadAB("x.ab", lambda q: calls.append(q))
done = False
)py");
  Frames(10);
  Run("assert calls == [], calls\n");
  EXPECT_EQ(LogCount("GE_EXC, 未注册AsyncLoadPrefabErrorHandler"), 1) << LogText();
  EXPECT_EQ(LogCount("GE_EXC, 未注册AsyncLoadABCompleteHandler"), 1);
  EXPECT_FALSE(LeakLogged());
}

}  // namespace
