// Weak references to scene objects: null once the object is deleted, also when a later
// object took over its place in the liveness table, across the table's chunks and threads.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "engine/core/object.h"

namespace {

struct Thing : engine::Object {};

// Deletes out of the optimiser's sight: it would flag the reference's (deliberate) look at a
// deleted object's address as a use after free.
[[gnu::noinline]] void Delete(std::unique_ptr<Thing>& p) {
  p.reset();
}

TEST(WeakRefTest, ADeletedObjectStaysNullWhenANewObjectReusesItsPlace) {
  auto first = std::make_unique<Thing>();
  engine::WeakRef<Thing> old_ref(first.get());
  const uint32_t slot = first->Ticket().slot;
  Delete(first);
  EXPECT_FALSE(old_ref);
  // The next objects are handed the freed place; the old reference must not come back.
  std::vector<std::unique_ptr<Thing>> later;
  bool reused = false;
  for (int i = 0; i < 64 && !reused; ++i) {
    later.push_back(std::make_unique<Thing>());
    reused = later.back()->Ticket().slot == slot;
  }
  ASSERT_TRUE(reused);
  EXPECT_FALSE(old_ref);
  EXPECT_EQ(old_ref.Get(), nullptr);
  engine::WeakRef<Thing> new_ref(later.back().get());
  EXPECT_EQ(new_ref.Get(), later.back().get());
  EXPECT_EQ(engine::WeakRef<Thing>().Get(), nullptr);
}

TEST(WeakRefTest, ManyObjectsAcrossTableChunksEachKeepTheirOwnLiveness) {
  // More objects than one chunk of the table holds, every other one deleted.
  constexpr int kCount = 10000;
  std::vector<std::unique_ptr<Thing>> things;
  std::vector<engine::WeakRef<Thing>> refs;
  for (int i = 0; i < kCount; ++i) {
    things.push_back(std::make_unique<Thing>());
    refs.emplace_back(things.back().get());
  }
  for (int i = 0; i < kCount; i += 2) things[static_cast<size_t>(i)].reset();
  for (int i = 0; i < kCount; ++i) {
    const auto k = static_cast<size_t>(i);
    ASSERT_EQ(refs[k].Get(), i % 2 ? things[k].get() : nullptr) << i;
  }
}

TEST(WeakRefTest, ObjectsMadeAndDeletedOnSeveralThreadsKeepExactReferences) {
  constexpr int kThreads = 4, kRounds = 5000;
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &wrong] {
      std::vector<engine::WeakRef<Thing>> dead;
      for (int i = 0; i < kRounds; ++i) {
        auto keep = std::make_unique<Thing>();
        engine::WeakRef<Thing> live(keep.get());
        {
          auto gone = std::make_unique<Thing>();
          dead.emplace_back(gone.get());
        }
        if (live.Get() != keep.get()) ++wrong[static_cast<size_t>(t)];
      }
      for (const auto& r : dead)
        if (r.Get()) ++wrong[static_cast<size_t>(t)];
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

}  // namespace
