// The scene objects' slot arena: aligned, non-overlapping slots across blocks, last given back
// first taken, safe from several threads; a deleted scene object whose storage a new one
// takes over stays dead to the references held to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/slot_arena.h"
#include "tests/support/player_fixture.h"

namespace {

bool LineAligned(const void* p) {
  return reinterpret_cast<uintptr_t>(p) % 64 == 0;
}

TEST(SlotArenaTest, SlotsAreAlignedApartAndKeepTheirBytesAcrossBlocks) {
  engine::SlotArena arena(100);
  EXPECT_EQ(arena.slot_size(), 128u);
  // More slots than one 2 MiB block holds.
  constexpr int kCount = 20000;
  std::vector<unsigned char*> slots;
  for (int i = 0; i < kCount; ++i) {
    auto* s = static_cast<unsigned char*>(arena.Take());
    ASSERT_TRUE(LineAligned(s)) << i;
    std::memset(s, i & 0xFF, 100);
    slots.push_back(s);
  }
  std::vector<unsigned char*> sorted = slots;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 1; i < sorted.size(); ++i)
    ASSERT_GE(sorted[i] - sorted[i - 1], 128) << "slots overlap";
  for (int i = 0; i < kCount; ++i)
    for (int b = 0; b < 100; b += 33) ASSERT_EQ(slots[i][b], i & 0xFF) << i;
  for (unsigned char* s : slots) arena.Give(s);
}

TEST(SlotArenaTest, TheSlotGivenBackLastIsTakenFirst) {
  engine::SlotArena arena(24);
  void* a = arena.Take();
  void* b = arena.Take();
  EXPECT_NE(a, b);
  arena.Give(a);
  arena.Give(b);
  EXPECT_EQ(arena.Take(), b);
  EXPECT_EQ(arena.Take(), a);
  EXPECT_NE(arena.Take(), b);
  arena.Give(nullptr);  // ignored, like deleting null
}

TEST(SlotArenaTest, ThreadsTakingAndGivingNeverShareASlot) {
  engine::SlotArena arena(64);
  constexpr int kThreads = 4, kRounds = 2000;
  std::vector<std::vector<void*>> kept(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        void* s = arena.Take();
        *static_cast<int*>(s) = t;
        if (i % 2)
          arena.Give(s);
        else
          kept[static_cast<size_t>(t)].push_back(s);
      }
    });
  for (std::thread& th : threads) th.join();
  std::set<void*> all;
  for (int t = 0; t < kThreads; ++t)
    for (void* s : kept[static_cast<size_t>(t)]) {
      EXPECT_EQ(*static_cast<int*>(s), t);
      EXPECT_TRUE(all.insert(s).second);
    }
}

class SceneObjectStorage : public gctest::PlayerFixture {};

TEST_F(SceneObjectStorage, AReusedSlotNeverRevivesTheDeletedObjectsReferences) {
  auto& scenes = engine::SceneManager::Instance();
  engine::GameObject* old_go = scenes.CreateGameObject("old");
  if (!engine::SlotArena::kPlainHeap) {
    EXPECT_TRUE(LineAligned(old_go));
  }
  engine::WeakRef<engine::GameObject> old_ref(old_go);
  scenes.Destroy(old_go);
  scenes.FlushDestroyed();
  // The arena hands the freed slot out first: the new object very likely sits where the
  // old one did, and the old reference must still read as null.
  engine::GameObject* new_go = scenes.CreateGameObject("new");
  if (!engine::SlotArena::kPlainHeap) {
    EXPECT_EQ(static_cast<void*>(new_go), old_go);
  }
  EXPECT_EQ(old_ref.Get(), nullptr);
  EXPECT_EQ(engine::WeakRef<engine::GameObject>(new_go).Get(), new_go);
  EXPECT_EQ(new_go->name(), "new");
}

}  // namespace
