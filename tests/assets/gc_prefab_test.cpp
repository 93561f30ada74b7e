/*
 * These tests run the GCPrefab singleton against archives built on disk and check three things
 * together: the counts held per template, the counts held per archive, and how many archives the
 * engine still has open. A load registers a template record plus archive records for the template
 * and its dependencies; DecPrefebRef undoes this once the template's count reaches zero. Warnings
 * are checked by counting identical log lines, so a name reused within one test adds to an earlier
 * count. Archives must be built after the folders are set, because the builders ask GCPrefab for
 * the file path.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/prefab.h"
#include "engine/render/texture.h"
#include "host/assets/gc_prefab.h"
#include "host/frame/gc_help.h"
#include "tests/assets/host_assets_fixture.h"

namespace {

using host::GCAssetBundle;
using host::GCPrefab;
using host::LoadPrefabType;
using host::TextureType;

class GCPrefabTest : public gctest::HostAssetsFixture {
 protected:
  GCPrefab& p = GCPrefab::Instance();
  // Picks the GCPrefab entry point for a load type, so one test body can run the same steps for
  // resident, unloadable and run-time templates. Run time is the default branch.
  engine::Asset* Load(LoadPrefabType t, const std::string& path) {
    switch (t) {
      case LoadPrefabType::LoadPrefab_Preload:
        return p.PreLoadPrefab(path);
      case LoadPrefabType::LoadPrefab_NeedUnloadTrue:
        return p.LoadPrefab(path);
      default:
        return p.RunTimeLoadPrefab(path);
    }
  }
};

TEST_F(GCPrefabTest, PathRulesPickTheFolderAndAssetNameByTheLeadingDash) {
  // One folder is given without a closing slash and one with it; both must end in exactly one,
  // since file paths are made by plain joining.
  p.SetGfxFolder("/gfx/pub", "/gfx/pri/");
  EXPECT_EQ(p.gfx_public_folder, "/gfx/pub/");
  EXPECT_EQ(p.gfx_private_folder, "/gfx/pri/");
  struct Case {
    const char* path;
    const char* file;
    const char* asset;
  } const cases[] = {
      {"-ui/a.prefab", "/gfx/pub/-ui/a.prefab",
       "Assets/Resources/Public/OperatingSystem/-ui/a.prefab"},
      {"ui/a.prefab", "/gfx/pri/ui/a.prefab",
       "Assets/Resources/Private/Game/OperatingSystem/ui/a.prefab"},
      {"a-b.ab", "/gfx/pri/a-b.ab", "Assets/Resources/Private/Game/OperatingSystem/a-b.ab"},
  };
  // A leading dash selects the public folder and stays in both results. The dash inside "a-b.ab"
  // has no effect, so that path is private. The "Game" part of private asset names is the
  // game_logic value set by the fixture.
  for (const Case& c : cases) {
    EXPECT_EQ(p.GetGfxABFilePath(c.path), c.file);
    EXPECT_EQ(p.GetAssetNameInAB(c.path), c.asset);
  }
}

TEST_F(GCPrefabTest, RecordsCountTheFirstPngAndWarnAboutRepeatsAndResidentUnloads) {
  // The images have 4 x 2 = 8 and 8 x 8 = 64 points. The expected 8 shows that the first texture
  // alone is counted, where a sum would give 72.
  MakeArchive("two.ab", {{"a.png", gctest::PngBytes(4, 2)}, {"b.png", gctest::PngBytes(8, 8)}});
  MakeArchive("other.ab", {{"x.txt", "x"}});
  engine::AssetBundle* ab = p.LoadGfxAB("two.ab");
  engine::AssetBundle* other = p.LoadGfxAB("other.ab");
  ASSERT_TRUE(ab && other);
  GCAssetBundle rec("two.ab");
  rec.LoadAllAssetAndSaveAsset(ab);
  EXPECT_EQ(rec.TexturePointCount(), 8);
  ASSERT_TRUE(rec.ab_asset_dict);
  EXPECT_EQ(rec.ab_asset_dict->size(), 2u);

  GCAssetBundle twice("x");
  // The first call fills an empty slot and logs nothing. The second finds the slot taken: it
  // warns, yet still replaces the old archive with the new one.
  twice.SetNeedUnloadAB(ab);
  EXPECT_EQ(LogCount("GE_EXC repeat SetNeedUnloadAB [x]"), 0);
  twice.SetNeedUnloadAB(other);
  EXPECT_EQ(LogCount("GE_EXC repeat SetNeedUnloadAB [x]"), 1);
  EXPECT_EQ(twice.NeedUnloadAB(), other);

  GCAssetBundle empty_map("held");
  // The map exists but holds nothing. That is enough for Unload to treat the record as resident
  // and warn.
  empty_map.ab_asset_dict.emplace();
  empty_map.Unload();
  EXPECT_EQ(LogCount("GE_EXC Unload 常驻ab [held]"), 1);
  // A weak reference lets the test see the asset die without keeping it alive itself.
  engine::WeakRef<engine::Asset> held((*rec.ab_asset_dict)["a.png"]);
  rec.Unload();
  EXPECT_FALSE(held);
}

TEST_F(GCPrefabTest, CountOperationsOnMissingRecordsWarnAndChangeNothing) {
  p.IncABRefCount("nope.ab");
  p.DecABRefCount("nope.ab");
  p.IncPrefebRef("nope.prefab.ab");
  // True is also the answer for a template that has no record, so a caller can't tell "just
  // released" from "was never loaded" by the result.
  EXPECT_TRUE(p.DecPrefebRef("nope.prefab.ab"));
  EXPECT_EQ(p.GetPrefabTexture("nope.prefab.ab", TextureType::TotalTexturePoinCount), 0);
  EXPECT_EQ(p.GetABRefCount("nope.ab"), 0);
  for (const char* line : {"GE_EXC IncABRefCount can not find [nope.ab] ",
                           "GE_EXC DecABRefCount can not find [nope.ab] ",
                           "GE_EXC IncPrefebRef can not find [nope.prefab.ab] ",
                           "GE_EXC DecPrefebRef can not find [nope.prefab.ab] ",
                           "GE_EXC DebugGetPrefabTexture can not find [nope.prefab.ab] "})
    EXPECT_EQ(LogCount(line), 1) << line;
  // Asking for an unknown name must not create an empty record for it as a side effect.
  EXPECT_TRUE(p.gc_ab_dict.empty());
}

// The counting rules, for each load type: two loads of one template and one load of a
// second that shares a dependency, then releases in order.
TEST_F(GCPrefabTest, CountingRulesAcrossTheLoadTypes) {
  struct Case {
    LoadPrefabType type;
    int open_after_all_released;  // archives still open in the engine
    bool records_after_all_released;
  } const cases[] = {
      // resident: files stay open until UnloadAllPreLoadAB
      {LoadPrefabType::LoadPrefab_Preload, 4, false},
      {LoadPrefabType::LoadPrefab_NeedUnloadTrue, 0, false},
      // run time: each template's own archive stays open, nothing closes it
      {LoadPrefabType::LoadPrefab_RunTime, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // The type's number goes into the archive names, so no row can find a record or file that
    // belongs to an earlier row.
    int k = static_cast<int>(c.type);
    std::string a = "a" + std::to_string(k) + ".prefab.ab",
                b = "b" + std::to_string(k) + ".prefab.ab";
    // The shared name starts with a dash and the other does not, so the template depends on one
    // public and one private archive.
    std::string shared = "-shared" + std::to_string(k) + ".ab",
                own = "own" + std::to_string(k) + ".ab";
    MakeDependency(shared, 16, 16);
    MakeDependency(own, 4, 4);
    MakeTemplate(a, {shared, own});
    MakeTemplate(b, {shared});
    int open0 = OpenArchives();

    engine::Asset* first = Load(c.type, a);
    ASSERT_NE(first, nullptr);
    // A repeated load returns the same object and raises the template's count to 2. The archive
    // counts stay at 1, because an archive is counted once per template that uses it and not once
    // per load.
    EXPECT_EQ(Load(c.type, a), first);
    EXPECT_EQ(p.GetPrefabRefCount(a), 2);
    EXPECT_EQ(p.GetABRefCount(a), 1);
    EXPECT_EQ(p.GetABRefCount(shared), 1);
    // 16 x 16 = 256 from the shared archive plus 4 x 4 = 16 from the other gives 272; the
    // template's own archive has no texture.
    EXPECT_EQ(p.GetPrefabTexture(a, TextureType::TotalTexturePoinCount), 16 * 16 + 4 * 4);
    EXPECT_EQ(p.GetPrefabTexture(a, TextureType::AloneTexturePoinCount), 0);
    ASSERT_NE(Load(c.type, b), nullptr);
    EXPECT_EQ(p.GetABRefCount(shared), 2);
    // The four are a, b, shared and own. The difference from open0 is used so that archives opened
    // earlier don't matter.
    EXPECT_EQ(OpenArchives() - open0, 4);

    // The count goes from 2 to 1, so the result is false and the dependencies are left alone. The
    // next call reaches 0, returns true, drops the template record and gives back one count on
    // each dependency.
    EXPECT_FALSE(p.DecPrefebRef(a));
    EXPECT_EQ(p.GetABRefCount(own), 1);
    EXPECT_TRUE(p.DecPrefebRef(a));
    EXPECT_EQ(p.GetPrefabRef(a), nullptr);
    EXPECT_EQ(p.GetABRefCount(own), 0);
    EXPECT_EQ(p.GetABRefCount(shared), 1);  // b still uses it
    EXPECT_TRUE(p.DecPrefebRef(b));
    EXPECT_EQ(p.GetABRefCount(shared), 0);
    EXPECT_EQ(p.gc_ab_dict.empty(), !c.records_after_all_released);
    // Records are gone by now for all three types, but files differ: a resident template leaves
    // all four open, an unloadable one leaves none, and a run-time one leaves just a and b.
    EXPECT_EQ(OpenArchives() - open0, c.open_after_all_released);
    // Closes the files the resident row leaves; the call after it closes those of the run-time
    // row, so the next row doesn't inherit them.
    p.UnloadAllPreLoadAB();
    engine::AssetBundle::UnloadAllAssetBundles(false);
  }
}

TEST_F(GCPrefabTest, ResidentAssetsOutliveTheirFilesUntilTheCountReachesZero) {
  MakeDependency("res.ab", 2, 2);
  MakeTemplate("r.prefab.ab", {"res.ab"}, {p.GetAssetNameInAB("rdata/Extra.txt")},
               {{"rdata/Extra.txt", "x"}});
  engine::WeakRef<engine::Asset> prefab(p.PreLoadPrefab("r.prefab.ab"));
  ASSERT_TRUE(prefab);
  std::shared_ptr<GCAssetBundle> own, dep;
  ASSERT_TRUE(p.GetGCAssetBundle("r.prefab.ab", own) && p.GetGCAssetBundle("res.ab", dep));
  // Held: the dependency list, the internal list and its asset (lowered), the template.
  EXPECT_EQ(own->ab_asset_dict->size(), 4u);
  // The readme and the texture that MakeDependency puts in the archive.
  EXPECT_EQ(dep->ab_asset_dict->size(), 2u);
  // Closing the resident files empties the preload list but does not touch the records. The loaded
  // assets and the counts stay valid until the template is released.
  p.UnloadAllPreLoadAB();
  EXPECT_EQ(OpenArchives(), 0);
  EXPECT_TRUE(p.preload_ab_dict.empty());
  EXPECT_TRUE(prefab);
  EXPECT_EQ(p.GetABRefCount("res.ab"), 1);
  // The test still holds both records through own and dep. The template dies all the same, so it
  // is the release that drops the held assets, not the destruction of the record.
  EXPECT_TRUE(p.DecPrefebRef("r.prefab.ab"));
  EXPECT_FALSE(prefab);
  EXPECT_EQ(LogCount("GE_EXC Unload 常驻ab [r.prefab.ab]"), 1);
  EXPECT_EQ(LogCount("GE_EXC Unload 常驻ab [res.ab]"), 1);
}

TEST_F(GCPrefabTest, ALostPreloadedDependencyIsReloadedAndListedTwice) {
  MakeDependency("d.ab");
  MakeTemplate("x.prefab.ab", {"d.ab"});
  MakeTemplate("y.prefab.ab", {"d.ab"});
  ASSERT_NE(p.PreLoadPrefab("x.prefab.ab"), nullptr);
  // Closes the file of d.ab while x's record for it remains. Loading y therefore finds a record
  // without an open preloaded archive, which is the lost state reported below.
  p.UnloadAllPreLoadAB();
  ASSERT_NE(p.PreLoadPrefab("y.prefab.ab"), nullptr);
  EXPECT_EQ(LogCount("GE_EXC [GCPrefab] 预加载的ab 已经丢失[d.ab],重新加载"), 1);
  // Each of the two entries carries one count, which makes the 2 checked below. Had x's count been
  // carried over, it would be 3.
  EXPECT_EQ(*p.GetPrefabRef("y.prefab.ab")->depend_ab_list,
            (std::vector<std::string>{"d.ab", "d.ab"}));
  // The reload made a new record: x's count went with the old one.
  EXPECT_EQ(p.GetABRefCount("d.ab"), 2);
}

TEST_F(GCPrefabTest, FailuresWarnAndLeaveNothingBehind) {
  MakeTemplate("nodep.prefab.ab", {"missing.ab"});
  MakeArchive("empty.prefab.ab", {{"other.txt", "x"}});
  // The faulty lists go in as extra files. MakeTemplate writes a list of its own only when names
  // are passed, so the empty arguments keep it from replacing these.
  MakeTemplate("badlist.prefab.ab", {}, {}, {{"badlist.prefab@dep.bytes.pack.json", R"([1, 2])"}});
  MakeTemplate("notlist.prefab.ab", {}, {}, {{"notlist.prefab@dep.bytes", "\x90\x01\x00x"}});
  MakeTemplate("cut.prefab.ab", {}, {}, {{"cut.prefab@depinternal.bytes", "\x96\x05\x00"}});

  EXPECT_EQ(p.LoadPrefab("nodot"), nullptr);
  EXPECT_EQ(LogCount("GE_EXC _LoadPrefab path error [nodot]"), 1);
  EXPECT_EQ(p.LoadPrefab("absent.prefab.ab"), nullptr);
  EXPECT_EQ(LogCount("GE_EXC [GCPrefab] UnknownPrefab[absent.prefab.ab]"), 1);
  EXPECT_TRUE(LogContains("GE_EXC file_path(" + p.GetGfxABFilePath("absent.prefab.ab") +
                          ") can not read from resource("));

  // A missing dependency does not stop the template.
  ASSERT_NE(p.LoadPrefab("nodep.prefab.ab"), nullptr);
  EXPECT_EQ(LogCount("GE_EXC [GCPrefab] [missing.ab] UnknownDependentPrefab"), 1);
  // The only dependency failed to load, so no list is stored and the template has no dependency to
  // give back later.
  EXPECT_FALSE(p.GetPrefabRef("nodep.prefab.ab")->depend_ab_list);

  // A template archive without the template registers a null object.
  EXPECT_EQ(p.LoadPrefab("empty.prefab.ab"), nullptr);
  // The load returned null, yet a record with a count of 1 exists. A null result alone does not
  // mean that nothing was registered.
  ASSERT_NE(p.GetPrefabRef("empty.prefab.ab"), nullptr);
  EXPECT_EQ(p.GetPrefabRefCount("empty.prefab.ab"), 1);

  // Lists that are not lists of strings: null, a warning naming the archive, archive closed.
  int open = OpenArchives();
  for (const char* bad : {"badlist.prefab.ab", "notlist.prefab.ab", "cut.prefab.ab"}) {
    EXPECT_EQ(p.LoadPrefab(bad), nullptr) << bad;
    EXPECT_TRUE(LogContains(std::string("GE_EXC [GCPrefab] BadDependList [") + bad + "]")) << bad;
    // Unlike the archive without a template, a bad list leaves neither a template record nor an
    // archive record, and the file is closed again.
    EXPECT_EQ(p.GetPrefabRef(bad), nullptr);
    EXPECT_EQ(p.gc_ab_dict.count(bad), 0u);
    EXPECT_EQ(OpenArchives(), open);
  }
}

TEST_F(GCPrefabTest, RepeatObjectAndStaleRecordAreReported) {
  MakeTemplate("t.prefab.ab");
  engine::Asset* obj = p.LoadPrefab("t.prefab.ab");
  auto ref = p.GetPrefabRef("t.prefab.ab");
  // Setting the same object again is reported but still counted: the template goes from 1 to 2,
  // and its archive does too.
  ref->SetPrefabObj(obj);
  EXPECT_EQ(LogCount("GE_EXC PrefabRef repeat set prefab [t.prefab.ab]"), 1);
  EXPECT_EQ(ref->GetPrefabRefCount(), 2);
  EXPECT_EQ(p.GetABRefCount("t.prefab.ab"), 2);
  // A record left without its template: the next load reports it and replaces it.
  p.RemovePrefab("t.prefab.ab");
  engine::AssetBundle::UnloadAllAssetBundles(false);
  ASSERT_NE(p.LoadPrefab("t.prefab.ab"), nullptr);
  EXPECT_EQ(LogCount("GE_EXC prefab gc_ab error [t.prefab.ab]"), 1);
  EXPECT_EQ(p.GetABRefCount("t.prefab.ab"), 1);
}

TEST_F(GCPrefabTest, ReleasingAnUnloadableTemplateDestroysItsInstances) {
  MakeTemplate("hero.prefab.ab");
  auto* prefab = dynamic_cast<engine::Prefab*>(p.LoadPrefab("hero.prefab.ab"));
  ASSERT_NE(prefab, nullptr);
  engine::WeakRef<engine::GameObject> hero(prefab->Instantiate());
  ASSERT_EQ(hero->transform().childCount(), 1);
  Frames(1);
  EXPECT_TRUE(hero);
  EXPECT_TRUE(p.DecPrefebRef("hero.prefab.ab"));
  // The instance is checked after a full frame, so the test does not rely on objects vanishing at
  // the moment of release.
  Frames(1);
  EXPECT_FALSE(hero);
  EXPECT_EQ(OpenArchives(), 0);
}

TEST_F(GCPrefabTest, ReportsListUnloadableArchivesAndTextureMemory) {
  // 1024 x 512 = 524288 points, reported as 0.50 MB: one byte per point, divided by 1024 x 1024.
  MakeDependency("big.ab", 1024, 512);
  MakeTemplate("m.prefab.ab", {"big.ab"});
  ASSERT_NE(p.LoadPrefab("m.prefab.ab"), nullptr);
  p.DebugPrintABList();
  p.DebugPrintInfo(10);
  std::vector<std::string> log;
  for (const std::string& l : Log())
    if (l.rfind("20", 0) != 0) log.push_back(l);  // the log's own time stamps
  auto at = std::find(log.begin(), log.end(), "开始打印还没释放文件内存的AB ");
  ASSERT_NE(at, log.end());
  // Everything from the heading to the end of the log is compared, so an additional or reordered
  // report line fails the test.
  std::vector<std::string> tail(at, log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"开始打印还没释放文件内存的AB ", "AB: [big.ab] ",
                                            "AB: [m.prefab.ab] ", "这些ab的贴图大小: [0.50 MB] ",
                                            "当前预设总数: [1] ", "ab总数: [2] ",
                                            "总贴图数量: [1] ", "总贴图大小: [0.50 MB] ",
                                            "非常驻引用常驻导致损耗内存(png): [0.00 MB] "}));
  // Stop forgets the records without closing files, so the template's archive and big.ab both stay
  // open.
  p.Stop();
  EXPECT_TRUE(p.prefab_ref_dict.empty() && p.gc_ab_dict.empty());
  EXPECT_EQ(OpenArchives(), 2);  // nothing unloaded
}

}  // namespace

namespace {

class SoftDownloadTest : public gctest::HostAssetsFixture {};

// A template not downloaded yet is read from its copy packed in the application, by both
// the synchronous and the asynchronous load; a missing copy names both paths.
TEST_F(SoftDownloadTest, ArchivesNotDownloadedYetAreReadFromThePackedCopy) {
  GCPrefab& p = GCPrefab::Instance();
  MakeTemplate("t.prefab.ab");
  MakeTemplate("u.prefab.ab");
  std::filesystem::create_directories(app.File("streaming/packed"));
  for (const char* n : {"t", "u"}) {
    std::string file = p.GetGfxABFilePath(std::string(n) + ".prefab.ab");
    // Moving the file leaves nothing at the download path, so a successful load can only come from
    // the packed copy. The dictionary maps the full download path to a name without folder root or
    // extension: "packed/t" stands for streaming/packed/t.bytes.
    std::filesystem::rename(file, app.File(std::string("streaming/packed/") + n + ".bytes"));
    host::GCHelp::Instance().soft_download_dict[file] = std::string("packed/") + n;
  }
  ASSERT_NE(p.LoadPrefab("t.prefab.ab"), nullptr);
  auto r = std::make_shared<host::AsyncLoadPrefabRequest>();
  r->ab_path = "u.prefab.ab";
  p.AsyncLoadPrefab(r);
  // Twenty frames is a generous limit for the asynchronous load, not its exact length.
  Frames(20);
  ASSERT_NE(r->prefab_ref, nullptr);
  EXPECT_NE(r->prefab_ref->PrefabObj(), nullptr);

  std::string missing = p.GetGfxABFilePath("gone.prefab.ab");
  // The entry exists but the packed file does not, so both places fail and the warning has to name
  // both.
  host::GCHelp::Instance().soft_download_dict[missing] = "packed/gone";
  EXPECT_EQ(p.LoadPrefab("gone.prefab.ab"), nullptr);
  EXPECT_EQ(LogCount("GE_EXC file_path(" + missing + ") can not read from resource(" +
                     app.File("streaming/packed/gone.bytes") + ")"),
            1);
}

}  // namespace
