// The supplies' thread: tasks in the order they were posted, ticks dropped
// rather than stacked, a bounded queue, Stop ahead of everything, and an end
// that never waits past its bound.
#include "serial_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace kolvane {
namespace {

using namespace std::chrono_literals;

// Holds the worker in a task until opened.
struct Gate {
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    entered = true;
    changed.notify_all();
    changed.wait_for(lock, 10s, [this] { return open; });
  }
  void WaitEntered() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, 10s, [this] { return entered; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    changed.notify_all();
  }
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool open = false;
};

// What the tasks did, in order; written on the worker, read once it is idle.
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

TEST(SerialWorker, RunsTasksInOrderDropsTicksWhileOneIsPendingAndRefusesPastItsBound) {
  SerialWorker worker(4);
  Gate gate;
  Trace trace;
  ASSERT_TRUE(worker.Post([&] { gate.Wait(); }));
  gate.WaitEntered();
  EXPECT_TRUE(worker.PostTick(0, [&] { trace.Add("r"); }));
  EXPECT_FALSE(worker.PostTick(0, [&] { trace.Add("R"); })) << "a read tick is queued already";
  EXPECT_TRUE(worker.PostTick(1, [&] { trace.Add("s"); })) << "another kind of tick";
  EXPECT_TRUE(worker.Post([&] { trace.Add("G"); }));
  EXPECT_TRUE(worker.Post([&] { trace.Add("S"); }));
  EXPECT_FALSE(worker.Post([&] { trace.Add("X"); })) << "the queue holds 4";
  gate.Open();
  ASSERT_TRUE(worker.WaitIdle(5s));
  EXPECT_EQ(trace.Read(), "rsGS");
}

TEST(SerialWorker, ATickIsDroppedWhileTheLastOneStillRuns) {
  SerialWorker worker(4);
  Gate gate;
  Trace trace;
  ASSERT_TRUE(worker.PostTick(0, [&] {
    gate.Wait();
    trace.Add("r");
  }));
  gate.WaitEntered();
  EXPECT_FALSE(worker.PostTick(0, [&] { trace.Add("R"); }));
  gate.Open();
  ASSERT_TRUE(worker.WaitIdle(5s));
  EXPECT_TRUE(worker.PostTick(0, [&] { trace.Add("r"); })) << "once it has run, the next is taken";
  ASSERT_TRUE(worker.WaitIdle(5s));
  EXPECT_EQ(trace.Read(), "rr");
}

// A flush of the logs asked for while one runs is taken: the running one
// may have missed the line that asked.
TEST(SerialWorker, ACoalescedTaskIsDroppedOnlyWhileOneOfItsKindIsQueued) {
  SerialWorker worker(4);
  Gate gate;
  Trace trace;
  ASSERT_TRUE(worker.PostCoalesced(2, [&] {
    gate.Wait();
    trace.Add("f");
  }));
  gate.WaitEntered();
  EXPECT_TRUE(worker.PostCoalesced(2, [&] { trace.Add("F"); })) << "one runs, none is queued";
  EXPECT_FALSE(worker.PostCoalesced(2, [&] { trace.Add("X"); })) << "one is queued";
  gate.Open();
  ASSERT_TRUE(worker.WaitIdle(5s));
  EXPECT_EQ(trace.Read(), "fF");
}

// The last owner may let go inside one of the worker's own tasks (a window
// gone while a supply held its last operation): the thread ends by itself.
TEST(SerialWorker, ReleasedFromItsOwnTaskItEndsByItself) {
  auto worker = std::make_shared<SerialWorker>(4);
  Gate gate;
  std::atomic<bool> released{false};
  ASSERT_TRUE(worker->Post([&gate, &released, held = worker]() mutable {
    gate.Wait();
    held.reset();  // the last owner: the worker is destroyed here, on its own thread
    released = true;
  }));
  gate.WaitEntered();
  worker.reset();
  gate.Open();
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (!released && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(released);
}

TEST(SerialWorker, StopGoesAheadOfWhatIsQueuedAndTheEndNeverWaitsPastItsBound) {
  auto worker = std::make_unique<SerialWorker>(8);
  auto gate = std::make_shared<Gate>();
  auto trace = std::make_shared<Trace>();
  ASSERT_TRUE(worker->Post([gate] { gate->Wait(); }));
  gate->WaitEntered();
  worker->Post([trace] { trace->Add("G"); });
  worker->Post([trace] { trace->Add("R"); });
  worker->PostAlone([trace] { trace->Add("C"); });
  EXPECT_FALSE(worker->WaitIdle(100ms)) << "the running task holds it";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(worker->Stop(200ms)) << "left behind, still in its task";
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  worker.reset();  // returns at once too
  gate->Open();    // the task left behind ends on its own, with what it holds
  EXPECT_EQ(trace->Read(), "") << "nothing queued runs after Stop";

  SerialWorker answering(8);
  Gate held;
  Trace order;
  answering.Post([&] { held.Wait(); });
  held.WaitEntered();
  answering.Post([&] { order.Add("G"); });
  answering.PostAlone([&] { order.Add("C"); });
  held.Open();
  ASSERT_TRUE(answering.WaitIdle(5s));
  EXPECT_EQ(order.Read(), "C") << "Stop alone, the Go it replaced dropped";
}

}  // namespace
}  // namespace kolvane
