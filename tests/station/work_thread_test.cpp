// A station's thread: jobs in the order they were posted from a bounded
// queue, mailboxes whose raises are never lost, Stop ahead of everything, and
// an end that never waits past its bound.
#include "work_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "gate.h"

namespace kolvane {
namespace {

using namespace std::chrono_literals;

using testing::Gate;

// What the jobs did, in order; written on the worker, read once it is idle.
struct Trace {
  void Add(const std::string& step) {
    std::lock_guard<std::mutex> lock(mutex);
    text += step;
  }
  std::string Read() {
    std::lock_guard<std::mutex> lock(mutex);
    return text;
  }
  std::mutex mutex;
  std::string text;
};

TEST(WorkThread, RunsJobsAndRaisedMailboxesInTheOrderTheyCameAndRefusesJobsPastItsBound) {
  WorkThread worker(2);
  Gate gate;
  gate.Close();
  Trace trace;
  const int read = worker.AddMailbox([&] { trace.Add("r"); });
  const int settings = worker.AddMailbox([&] { trace.Add("s"); });
  ASSERT_TRUE(worker.Post([&] { gate.Pass(); }));
  ASSERT_TRUE(gate.WaitForWaiting(1));
  worker.Raise(settings);
  EXPECT_TRUE(worker.Post([&] { trace.Add("G"); }));
  worker.Raise(read);
  worker.Raise(settings);  // in line already: it runs once for both
  EXPECT_TRUE(worker.Post([&] { trace.Add("S"); }));
  EXPECT_FALSE(worker.Post([&] { trace.Add("X"); })) << "two jobs wait";
  worker.Raise(read);  // a mailbox takes no job's room
  gate.Open();
  ASSERT_TRUE(worker.WaitIdle(5s));
  EXPECT_EQ(trace.Read(), "sGrS");
}

// A Stop: it runs next, whatever waits and however full the queue is; the
// jobs that yield to it are dropped, the others keep their order behind it;
// raised again before it ran, it still runs once, and a second one raised
// first stays behind the first.
TEST(WorkThread, AMailboxRaisedFirstRunsNextAndDropsTheJobsThatYieldToIt) {
  WorkThread worker(3);
  Gate gate;
  gate.Close();
  Trace trace;
  const int read = worker.AddMailbox([&] { trace.Add("r"); });
  const int stop = worker.AddMailbox([&] { trace.Add("C"); });
  const int settings = worker.AddMailbox([&] { trace.Add("s"); });
  ASSERT_TRUE(worker.Post([&] { gate.Pass(); }));
  ASSERT_TRUE(gate.WaitForWaiting(1));
  worker.Raise(read);
  ASSERT_TRUE(worker.Post([&] { trace.Add("G"); }, true));
  ASSERT_TRUE(worker.Post([&] { trace.Add("F"); }));  // a Find: kept
  worker.Raise(stop);  // in line as any mailbox ...
  ASSERT_TRUE(worker.Post([&] { trace.Add("S"); }, true));
  ASSERT_FALSE(worker.Post([&] { trace.Add("X"); }, true)) << "the queue is full";
  worker.RaiseFirst(stop);  // ... then first: never refused
  worker.RaiseFirst(stop);
  worker.RaiseFirst(settings);
  EXPECT_TRUE(worker.Post([&] { trace.Add("g"); }, true)) << "the dropped jobs left their room";
  gate.Open();
  ASSERT_TRUE(worker.WaitIdle(5s));
  EXPECT_EQ(trace.Read(), "CsrFg");
}

// What a mailbox is for: news that comes while its job runs (a supply that
// arrives while a look for the lost ones runs) is acted on, never dropped.
TEST(WorkThread, ARaiseWhileTheMailboxRunsRunsItAgainAfterIt) {
  WorkThread worker(4);
  Gate gate;
  gate.Close();
  Trace trace;
  std::atomic<int> runs{0};
  const int look = worker.AddMailbox([&] {
    if (runs++ == 0) gate.Pass();
    trace.Add("l");
  });
  worker.Raise(look);
  ASSERT_TRUE(gate.WaitForWaiting(1));
  worker.Raise(look);
  worker.Raise(look);
  gate.Open();
  ASSERT_TRUE(worker.WaitIdle(5s));
  EXPECT_EQ(trace.Read(), "ll");
  worker.Raise(look);
  ASSERT_TRUE(worker.WaitIdle(5s));
  EXPECT_EQ(trace.Read(), "lll") << "once it has run, the next raise runs it again";
}

// The last owner may let go inside one of the worker's own jobs (a window
// gone while a supply held its last operation): the thread ends by itself.
TEST(WorkThread, ReleasedFromItsOwnTaskItEndsByItself) {
  auto worker = std::make_shared<WorkThread>(4);
  Gate gate;
  gate.Close();
  std::atomic<bool> released{false};
  ASSERT_TRUE(worker->Post([&gate, &released, held = worker]() mutable {
    gate.Pass();
    held.reset();  // the last owner: the worker is destroyed here, on its own thread
    released = true;
  }));
  ASSERT_TRUE(gate.WaitForWaiting(1));
  worker.reset();
  gate.Open();
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (!released && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(released);
}

TEST(WorkThread, StopGoesAheadOfWhatIsQueuedAndTheEndNeverWaitsPastItsBound) {
  auto worker = std::make_unique<WorkThread>(8);
  auto gate = std::make_shared<Gate>();
  gate->Close();
  auto trace = std::make_shared<Trace>();
  ASSERT_TRUE(worker->Post([gate] { gate->Pass(); }));
  ASSERT_TRUE(gate->WaitForWaiting(1));
  worker->Post([trace] { trace->Add("G"); });
  worker->Post([trace] { trace->Add("R"); });
  worker->PostAlone([trace] { trace->Add("C"); });
  EXPECT_FALSE(worker->WaitIdle(100ms)) << "the running job holds it";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(worker->Stop(200ms)) << "left behind, still in its job";
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  worker.reset();  // returns at once too
  gate->Open();    // the job left behind ends on its own, with what it holds
  EXPECT_EQ(trace->Read(), "") << "nothing queued runs after Stop";

  WorkThread answering(8);
  Gate held;
  held.Close();
  Trace order;
  const int read = answering.AddMailbox([&] { order.Add("r"); });
  answering.Post([&] { held.Pass(); });
  ASSERT_TRUE(held.WaitForWaiting(1));
  answering.Post([&] { order.Add("G"); });
  answering.Raise(read);
  answering.PostAlone([&] { order.Add("C"); });
  held.Open();
  ASSERT_TRUE(answering.WaitIdle(5s));
  EXPECT_EQ(order.Read(), "C") << "Stop alone, the Go and the read it replaced dropped";
}

}  // namespace
}  // namespace kolvane
