#include "host/frame/gc_async.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "host/frame/gc_io.h"
#include "host/frame/gc_time.h"
#include "tests/support/player_fixture.h"

namespace {

using host::GCASync;
using host::GCAsyncTask;
using host::GCTime;

// Records the order of main-thread completions and the error each one saw.
struct Journal {
  std::vector<std::string> completed;
  std::vector<std::optional<std::string>> errors;
};

class RecordingTask : public GCAsyncTask {
 public:
  enum Mode { kSucceed, kFail, kThrow, kSyncThrows };
  RecordingTask(std::string name, Journal& journal, Mode mode = kSucceed,
                std::atomic<bool>* gate = nullptr)
      : name_(std::move(name)), journal_(journal), mode_(mode), gate_(gate) {}

  bool AsyncDoSomething() override {
    started = true;
    while (gate_ && !gate_->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (mode_ == kThrow) throw std::runtime_error("disk full");
    return mode_ != kFail;
  }
  void SyncDoSomething() override {
    journal_.completed.push_back(name_);
    journal_.errors.push_back(GetAsyncError());
    if (mode_ == kSyncThrows) throw std::runtime_error("completion of " + name_ + " broke");
  }

  std::atomic<bool> started{false};

 private:
  std::string name_;
  Journal& journal_;
  Mode mode_;
  std::atomic<bool>* gate_;
};

class GCASyncTest : public gctest::PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    host::GCIO::Instance().StartFileLog();
    GCTime::Instance().Start();
  }
  void TearDown() override {
    GCASync::Instance().Stop();
    PlayerFixture::TearDown();
  }
  // One frame of the host: the engine frame, then the clock's per-frame drive.
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      Frames(1);
      GCTime::Instance().Update();
    }
  }
  // Waits in real time (the worker is a real thread) for the task's background work.
  static void WaitComplete(const GCAsyncTask& task) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!task.IsAsyncComplete() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(task.IsAsyncComplete());
  }
  bool StepChained() const {
    return GCTime::Instance().UpdateCallback().Contains(
        host::EmptyDelegate::Member<&GCASync::Update>(&GCASync::Instance()));
  }
  std::string Log() const { return data.Read("gc_output.txt"); }

  Journal journal;
};

TEST_F(GCASyncTest, CompletionsRunInSubmissionOrderEvenWhenALaterTaskFinishesFirst) {
  std::atomic<bool> gate{false};
  auto first = std::make_shared<RecordingTask>("first", journal, RecordingTask::kSucceed, &gate);
  auto second = std::make_shared<RecordingTask>("second", journal);
  auto& async = GCASync::Instance();
  async.AddTask(first);
  async.AddTask(second);
  EXPECT_TRUE(async.HasWorker());
  EXPECT_TRUE(StepChained());

  // The second result arrives while the first is still being worked on.
  second->AsyncComplete(std::nullopt);
  Tick(5);
  EXPECT_TRUE(journal.completed.empty());
  EXPECT_EQ(async.PendingCount(), 2u);

  gate = true;
  WaitComplete(*first);
  Tick();
  EXPECT_EQ(journal.completed, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(async.PendingCount(), 0u);
}

TEST_F(GCASyncTest, FailuresAreLoggedAndLaterCompletionsStillRun) {
  struct Case {
    const char* name;
    RecordingTask::Mode mode;
    std::optional<std::string> error;
    const char* logged;
  };
  const Case cases[] = {
      {"fails", RecordingTask::kFail, "Task AsyncDoSomething Fail", "Task AsyncDoSomething Fail"},
      {"throws", RecordingTask::kThrow, "disk full", "disk full"},
      {"sync throws", RecordingTask::kSyncThrows, std::nullopt, "completion of sync throws broke"},
      {"succeeds", RecordingTask::kSucceed, std::nullopt, nullptr},
  };
  std::vector<std::shared_ptr<RecordingTask>> tasks;
  for (const Case& c : cases) {
    tasks.push_back(std::make_shared<RecordingTask>(c.name, journal, c.mode));
    GCASync::Instance().AddTask(tasks.back());
  }
  for (auto& t : tasks) WaitComplete(*t);
  Tick();
  ASSERT_EQ(journal.completed.size(), std::size(cases));
  std::string log = Log();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(journal.completed[i], cases[i].name);
    EXPECT_EQ(journal.errors[i], cases[i].error);
    if (cases[i].logged) {
      EXPECT_NE(log.find(cases[i].logged), std::string::npos) << log;
    }
  }
}

TEST_F(GCASyncTest, WorkerStopsAfterTenIdleSecondsAndRestartsOnTheNextTask) {
  auto& async = GCASync::Instance();
  Stall(3000);
  Tick();
  auto task = std::make_shared<RecordingTask>("one", journal);
  async.AddTask(task);
  WaitComplete(*task);
  Tick();  // completion at client second 3
  ASSERT_EQ(journal.completed.size(), 1u);

  Stall(10000);
  Tick();  // second 13: 3 + 10 is not yet less than 13
  EXPECT_TRUE(async.HasWorker());
  Stall(1000);
  Tick();  // second 14
  EXPECT_FALSE(async.HasWorker());
  EXPECT_FALSE(async.IsRun());
  EXPECT_FALSE(StepChained());

  auto again = std::make_shared<RecordingTask>("again", journal);
  async.AddTask(again);
  EXPECT_TRUE(async.HasWorker());
  EXPECT_TRUE(StepChained());
  WaitComplete(*again);
  Tick();
  EXPECT_EQ(journal.completed, (std::vector<std::string>{"one", "again"}));
  // The step is chained once, not once per start.
  EXPECT_EQ(GCTime::Instance().UpdateCallback().size(), 1u);
}

TEST_F(GCASyncTest, StopLetsABusyWorkerFinishItsTaskOnItsOwn) {
  std::atomic<bool> gate{false};
  auto busy = std::make_shared<RecordingTask>("busy", journal, RecordingTask::kSucceed, &gate);
  auto queued = std::make_shared<RecordingTask>("queued", journal);
  auto& async = GCASync::Instance();
  async.AddTask(busy);
  // Let the worker take the busy task before stopping.
  while (!busy->started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  async.AddTask(queued);
  async.Stop();
  EXPECT_FALSE(async.HasWorker());
  EXPECT_FALSE(StepChained());

  // The let-go worker publishes its result and leaves without taking the queued task.
  gate = true;
  WaitComplete(*busy);
  // The worker drops its reference to the task once it is done with it.
  while (busy.use_count() > 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(queued->started);

  // A new worker picks up what was left in the queue, and completions keep their order.
  async.AddTask(std::make_shared<RecordingTask>("later", journal));
  WaitComplete(*queued);
  for (int i = 0; i < 1000 && journal.completed.size() < 3; ++i) {
    Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(journal.completed, (std::vector<std::string>{"busy", "queued", "later"}));
}

}  // namespace
