#include "device_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "gate.h"
#include "thread_count.h"

namespace kolvane {
namespace {

using Clock = std::chrono::steady_clock;

struct Closed {
  std::atomic<int> times{0};
  std::atomic<bool> during_call{false};  // closed while a call was still running
  std::atomic<bool> in_call{false};
};

std::unique_ptr<DeviceThread> MakeThread(const std::shared_ptr<Closed>& closed) {
  return std::make_unique<DeviceThread>([closed] {
    if (closed->in_call) closed->during_call = true;
    ++closed->times;
  });
}

// The runtime may start a thread of its own beside the first one made (a
// sanitizer does): counts are taken after that.
int ThreadsBefore() {
  std::thread([] {}).join();
  return testing::ThreadCount();
}

TEST(DeviceThread, EveryCallRunsOnTheDevicesOneThread) {
  auto closed = std::make_shared<Closed>();
  const int before = ThreadsBefore();
  auto thread = MakeThread(closed);
  ASSERT_EQ(testing::ThreadCount(), before + 1);
  auto ran_on = std::make_shared<std::set<std::thread::id>>();
  for (int i = 0; i < 500; ++i) {
    ASSERT_EQ(thread->Call([ran_on] { ran_on->insert(std::this_thread::get_id()); }, 1000),
              DeviceThread::Outcome::kEnded)
        << i;
  }
  EXPECT_EQ(testing::ThreadCount(), before + 1) << "a call started a thread";
  ASSERT_EQ(ran_on->size(), 1u);
  EXPECT_NE(*ran_on->begin(), std::this_thread::get_id());
  thread.reset();
  EXPECT_EQ(closed->times, 1);
  EXPECT_EQ(testing::ThreadCount(), before);
}

// A call held for good (a device that takes no report) is waited for only
// as long as its caller said; the device is stuck from then on, is closed
// only once the call has ended, and its thread is all that is left behind.
TEST(DeviceThread, ACallThatDoesNotEndLeavesOnlyItsThreadAndTheDeviceOpenUntilItEnds) {
  auto closed = std::make_shared<Closed>();
  auto gate = std::make_shared<testing::Gate>();
  gate->Close();
  const int before = ThreadsBefore();
  auto thread = MakeThread(closed);

  auto start = Clock::now();
  EXPECT_EQ(thread->Call(
                [gate, closed] {
                  closed->in_call = true;
                  gate->Pass();
                  closed->in_call = false;
                },
                100),
            DeviceThread::Outcome::kNotEnded)
      << "made, and it may still do what it does";
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(100));
  EXPECT_LT(waited, std::chrono::milliseconds(1000));
  EXPECT_TRUE(thread->Stuck());

  // Every later call fails at once, and is not made.
  std::atomic<bool> made{false};
  start = Clock::now();
  EXPECT_EQ(thread->Call([&made] { made = true; }, 1000), DeviceThread::Outcome::kStuck);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(50));

  // Given up: at once, the device left open under its call.
  start = Clock::now();
  thread.reset();
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_EQ(testing::ThreadCount(), before + 1);
  EXPECT_EQ(closed->times, 0);
  EXPECT_EQ(gate->Waiting(), 1);

  // The call ends: the device is closed after it, and the thread ends.
  gate->Open();
  EXPECT_TRUE(testing::WaitForThreadCount(before));
  EXPECT_EQ(closed->times, 1);
  EXPECT_FALSE(closed->during_call);
  EXPECT_FALSE(made);
}

TEST(DeviceThread, AnEndedCallHandsOverWhatItLeft) {
  auto thread = MakeThread(std::make_shared<Closed>());
  auto result = std::make_shared<int>(0);
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(thread->Call([result, i] { *result = i * 7; }, 1000), DeviceThread::Outcome::kEnded);
    EXPECT_EQ(*result, i * 7);
  }
  EXPECT_FALSE(thread->Stuck());
}

}  // namespace
}  // namespace kolvane
