/*
 * Runs asynchronous archive and template loads frame by frame against archives written by the
 * fixture, and checks the order of handler calls, the use counts and the logged warnings. Calls
 * turns the handler calls of one request into a list of strings, Request builds a request wired to
 * such a list, and RunUntilComplete advances frames until the list ends with the completion. The
 * tests cover shared opens, a full load and release, failures, and two loads of one template at
 * once.
 */
#include <gtest/gtest.h>

#include "engine/assets/prefab.h"
#include "host/assets/gc_prefab.h"
#include "tests/assets/host_assets_fixture.h"

namespace {

using host::AsyncLoadABCompleteHandler;
using host::AsyncLoadABRequest;
using host::AsyncLoadPrefabEventHandler;
using host::AsyncLoadPrefabRequest;
using host::GCPrefab;

// Records every handler call of template requests.
struct Calls {
  std::vector<std::string> events;  // "progress 0.3", "error", "complete"
  void Progress(AsyncLoadPrefabRequest* r) {
    char buf[32];
    // One decimal is enough to tell the stages apart and spares the tests comparing floats
    // exactly.
    std::snprintf(buf, sizeof buf, "progress %.1f", r->progress);
    events.push_back(buf);
  }
  void Error(AsyncLoadPrefabRequest*) { events.push_back("error"); }
  void Complete(AsyncLoadPrefabRequest*) { events.push_back("complete"); }
};

class AsyncLoadTest : public gctest::HostAssetsFixture {
 protected:
  GCPrefab& p = GCPrefab::Instance();
  // The handlers keep a pointer to calls, so calls has to outlive the load.
  std::shared_ptr<AsyncLoadPrefabRequest> Request(const std::string& path, Calls& calls) {
    auto r = std::make_shared<AsyncLoadPrefabRequest>();
    r->ab_path = path;
    r->complete_eh = AsyncLoadPrefabEventHandler::Member<&Calls::Complete>(&calls);
    r->progress_eh = AsyncLoadPrefabEventHandler::Member<&Calls::Progress>(&calls);
    // Added rather than assigned, because a new request already carries a default error handler,
    // which stays in place.
    r->error_eh += AsyncLoadPrefabEventHandler::Member<&Calls::Error>(&calls);
    return r;
  }
  // Runs frames until calls holds "complete" (at most n frames); gives the frames run.
  int RunUntilComplete(Calls& calls, int n = 40) {
    // Counting starts at 1, so callers can test for a result above 0; -1 means the completion
    // never came.
    for (int i = 1; i <= n; ++i) {
      Frames(1);
      if (!calls.events.empty() && calls.events.back() == "complete") return i;
    }
    return -1;
  }
};

TEST_F(AsyncLoadTest, OpensOfOnePathShareOneRequestAndOpenArchivesAnswerAtOnce) {
  MakeDependency("d.ab", 2, 2);
  std::vector<AsyncLoadABRequest*> seen;
  struct Rec {
    std::vector<AsyncLoadABRequest*>* seen;
    void On(AsyncLoadABRequest* r) {
      seen->push_back(r);
      EXPECT_NE(r->ab_ptr(), nullptr);  // still set while handlers run
    }
  } a{&seen}, b{&seen};
  p.AsyncLoadAB("d.ab", AsyncLoadABCompleteHandler::Member<&Rec::On>(&a));
  p.AsyncLoadAB("d.ab", AsyncLoadABCompleteHandler::Member<&Rec::On>(&b));
  // The second open joined the first instead of adding an entry, which is why both handlers later
  // receive the same request.
  EXPECT_EQ(p.async_load_ab_request.size(), 1u);
  for (int i = 0; i < 10 && seen.size() < 2; ++i) Frames(1);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(OpenArchives(), 1);
  EXPECT_TRUE(engine_log.empty());
  EXPECT_TRUE(p.async_load_ab_request.empty());
  EXPECT_EQ(p.async_ab_dict.count("d.ab"), 1u);
  // An open archive with a record is not yet in use: the count stays 0 until a template load takes
  // it.
  EXPECT_EQ(p.GetABRefCount("d.ab"), 0);
  ASSERT_EQ(p.gc_ab_dict.count("d.ab"), 1u);

  Rec c{&seen};
  p.AsyncLoadAB("d.ab", AsyncLoadABCompleteHandler::Member<&Rec::On>(&c));
  // The archive is already open, so the handler runs inside the call and no frame is needed.
  EXPECT_EQ(seen.size(), 3u);  // before AsyncLoadAB returned

  p.RemoveAllAsyncAB(true);
  EXPECT_EQ(OpenArchives(), 0);
  EXPECT_TRUE(p.async_ab_dict.empty());
}

TEST_F(AsyncLoadTest, TemplateLoadReportsEachStageOnceAndCountsLikeASynchronousLoad) {
  MakeDependency("-d1.ab", 8, 8);
  MakeDependency("d2.ab", 2, 2);
  MakeTemplate("t.prefab.ab", {"-d1.ab", "d2.ab"});
  Calls calls;
  auto r = Request("t.prefab.ab", calls);
  p.AsyncLoadPrefab(r);
  EXPECT_EQ(r->prefab_name, "t.prefab");
  ASSERT_GT(RunUntilComplete(calls), 0);
  // 0.3 follows the template's own archive, 0.8 its dependencies and 0.9 the main asset. The
  // comparison covers the whole list, so a repeated stage or an error call would fail it.
  EXPECT_EQ(calls.events,
            (std::vector<std::string>{"progress 0.3", "progress 0.8", "progress 0.9", "complete"}));
  ASSERT_NE(r->prefab_ref, nullptr);
  EXPECT_EQ(p.GetPrefabRef("t.prefab.ab"), r->prefab_ref);
  EXPECT_EQ(p.GetPrefabRefCount("t.prefab.ab"), 1);
  EXPECT_EQ(*r->prefab_ref->depend_ab_list, (std::vector<std::string>{"-d1.ab", "d2.ab"}));
  // One template load counts one use on its own archive and one on each dependency.
  for (const char* ab : {"t.prefab.ab", "-d1.ab", "d2.ab"}) EXPECT_EQ(p.GetABRefCount(ab), 1) << ab;
  // Records of asynchronous opens count no texture points.
  EXPECT_EQ(r->prefab_ref->GetTexturePointCount(host::TextureType::TotalTexturePoinCount), 0);
  auto* prefab = dynamic_cast<engine::Prefab*>(r->prefab_ref->PrefabObj());
  ASSERT_NE(prefab, nullptr);
  // Held weakly so that the test can see when the instance goes without keeping it alive.
  engine::WeakRef<engine::GameObject> go(prefab->Instantiate());
  EXPECT_FALSE(r->complete_eh || r->progress_eh);  // cleared at the finish

  // A registered template: one more user, complete before returning, no progress.
  Calls again;
  auto r2 = Request("t.prefab.ab", again);
  p.AsyncLoadPrefab(r2);
  EXPECT_EQ(again.events, std::vector<std::string>{"complete"});
  EXPECT_EQ(p.GetPrefabRefCount("t.prefab.ab"), 2);

  // Released: the records go at zero, the archives stay open until RemoveAllAsyncAB.
  EXPECT_FALSE(p.DecPrefebRef("t.prefab.ab"));
  EXPECT_TRUE(p.DecPrefebRef("t.prefab.ab"));
  EXPECT_TRUE(p.gc_ab_dict.empty());
  EXPECT_EQ(OpenArchives(), 3);
  // A frame passes before the instance is looked at, so a destruction deferred to the frame's end
  // would show here as well as after the archives are removed.
  Frames(1);
  EXPECT_TRUE(go);
  p.RemoveAllAsyncAB(true);
  Frames(1);
  EXPECT_EQ(OpenArchives(), 0);
  EXPECT_FALSE(go);
}

TEST_F(AsyncLoadTest, FailedArchivesAndMissingTemplatesFinishWithTheirWarnings) {
  // The archive exists and lists two dependencies, of which only ok.ab is created.
  MakeTemplate("nodep.prefab.ab", {"ok.ab", "missing.ab"});
  MakeDependency("ok.ab");
  MakeArchive("notemplate.prefab.ab", {{"other.txt", "x"}});
  // The dependency list is replaced by a JSON object, which cannot be read as a list of archive
  // names.
  MakeTemplate("bad.prefab.ab", {}, {}, {{"bad.prefab@dep.bytes.pack.json", R"({"a": 1})"}});
  // Each case stops at a different stage, and its events show how far it came. Only the missing
  // main asset calls the error handler, while every case completes. A record exists once the
  // dependency list has been read, so has_ref is true for the missing dependency and the missing
  // main asset. The case without dependencies goes from 0.3 straight to 0.9.
  struct Case {
    const char* path;
    std::vector<std::string> events;
    bool has_ref;
    const char* warning;
  } const cases[] = {
      {"absent.prefab.ab",
       {"progress 0.3", "complete"},
       false,
       "GE_EXC [AsyncLoadABRequest] LoadABError [absent.prefab.ab]"},
      {"nodep.prefab.ab",
       {"progress 0.3", "progress 0.8", "complete"},
       true,
       "GE_EXC [AsyncLoadABRequest] LoadABError [missing.ab]"},
      {"notemplate.prefab.ab",
       {"progress 0.3", "progress 0.9", "error", "complete"},
       true,
       "GE_EXC [AsyncLoadPrefabRequest] LoadMainAssetFailed [notemplate.prefab.ab]"},
      {"bad.prefab.ab",
       {"progress 0.3", "complete"},
       false,
       "GE_EXC [AsyncLoadPrefabRequest] BadDependList [bad.prefab.ab]"},
      {"nodot", {"complete"}, false, "GE_EXC [AsyncLoadPrefabRequest] PathError [nodot]"},
  };
  for (const Case& c : cases) {
    Calls calls;
    auto r = Request(c.path, calls);
    p.AsyncLoadPrefab(r);
    // A request that already answered inside AsyncLoadPrefab needs no frames.
    if (calls.events.empty()) {
      ASSERT_GT(RunUntilComplete(calls), 0) << c.path;
    }
    EXPECT_EQ(calls.events, c.events) << c.path;
    EXPECT_EQ(r->prefab_ref != nullptr, c.has_ref) << c.path;
    if (r->prefab_ref) {
      EXPECT_EQ(r->prefab_ref->PrefabObj(), nullptr);
    }
    // The request may hold a record, but a failed load is not registered, so looking up the path
    // finds nothing.
    EXPECT_EQ(p.GetPrefabRef(c.path), nullptr) << c.path;
    EXPECT_TRUE(LogContains(c.warning)) << c.path;
  }
  // Nothing was counted; a later open of the failed path starts anew.
  for (auto& [path, rec] : p.gc_ab_dict) EXPECT_EQ(rec->ref_count, 0) << path;
  EXPECT_TRUE(p.async_load_ab_request.empty());
}

TEST_F(AsyncLoadTest, TwoLoadsOfOneTemplateBothFinishAndTheLastIsRegistered) {
  MakeTemplate("t.prefab.ab");
  Calls a, b;
  auto ra = Request("t.prefab.ab", a);
  auto rb = Request("t.prefab.ab", b);
  p.AsyncLoadPrefab(ra);
  p.AsyncLoadPrefab(rb);
  ra.reset();  // the request keeps itself alive while it runs
  // Waiting for the second load is enough: the check on the first list then shows that the earlier
  // one has finished too.
  ASSERT_GT(RunUntilComplete(b), 0);
  EXPECT_EQ(a.events.back(), "complete");
  EXPECT_EQ(p.GetPrefabRef("t.prefab.ab"), rb->prefab_ref);
  // The later record replaces the earlier one instead of adding to it, so the count is 1 and not
  // 2.
  EXPECT_EQ(p.GetPrefabRefCount("t.prefab.ab"), 1);
}

}  // namespace
