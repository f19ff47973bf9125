/*
 * One mutex guards the queue and the flags, and one condition variable carries every change: a
 * post, the end of a task, a stop. Tasks run with the mutex released, so a task may itself post to
 * its worker. Ticks and coalesced tasks share Queue, which refuses by kind, while Post and
 * PostAlone add commands without looking at kinds.
 */
#include "serial_worker.h"

#include <utility>

namespace kolvane {

// What the thread and its owner share; the thread holds it too, so that a
// thread left behind never touches freed memory.
struct SerialWorker::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  static constexpr int kCommand = -1;
  struct Entry {
    Task task;
    int kind;  // a tick's kind, or kCommand
  };
  std::deque<Entry> queue;
  std::size_t capacity = 0;
  bool running = false;            // a task is running
  int running_kind = kCommand;     // ... of this kind
  bool stopping = false;
  bool ended = false;  // the thread has left its loop
};

SerialWorker::SerialWorker(std::size_t capacity) : shared_(std::make_shared<Shared>()) {
  shared_->capacity = capacity;
  thread_ = std::thread(Run, shared_);
}

SerialWorker::~SerialWorker() { Stop(std::chrono::seconds(1)); }

void SerialWorker::Run(const std::shared_ptr<Shared>& shared) {
  std::unique_lock<std::mutex> lock(shared->mutex);
  for (;;) {
    shared->changed.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
    if (shared->stopping && shared->queue.empty()) break;
    Shared::Entry entry = std::move(shared->queue.front());
    shared->queue.pop_front();
    // Set under the same lock that took the entry off the queue; otherwise WaitIdle could find an
    // empty queue and nothing running just before the task starts.
    shared->running = true;
    shared->running_kind = entry.kind;
    lock.unlock();
    entry.task();
    // Destroying the captures may call back into this worker, which would deadlock with the mutex
    // held. The task still counts as running until they are gone.
    entry.task = nullptr;  // what it holds goes here, off the lock
    lock.lock();
    shared->running = false;
    shared->running_kind = Shared::kCommand;
    shared->changed.notify_all();
  }
  shared->ended = true;
  shared->changed.notify_all();
}

bool SerialWorker::Post(Task task) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  if (shared_->stopping || shared_->queue.size() >= shared_->capacity) return false;
  shared_->queue.push_back({std::move(task), Shared::kCommand});
  // The worker thread and callers of WaitIdle sleep on the same variable, so notify_one could wake
  // a caller and leave the thread asleep.
  shared_->changed.notify_all();
  return true;
}

bool SerialWorker::PostTick(int kind, Task task) { return Queue(kind, std::move(task), true); }

bool SerialWorker::PostCoalesced(int kind, Task task) { return Queue(kind, std::move(task), false); }

bool SerialWorker::Queue(int kind, Task task, bool drop_while_running) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  // With kind 2 running and none queued, PostTick(2) is refused here, while PostCoalesced(2)
  // queues one behind it and a second is refused by the loop below.
  if (shared_->stopping || (drop_while_running && shared_->running && shared_->running_kind == kind)) return false;
  for (const Shared::Entry& entry : shared_->queue) {
    if (entry.kind == kind) return false;
  }
  if (shared_->queue.size() >= shared_->capacity) return false;
  shared_->queue.push_back({std::move(task), kind});
  shared_->changed.notify_all();
  return true;
}

void SerialWorker::PostAlone(Task task) {
  // Declared before the guard, so it is destroyed after the guard has released the mutex.
  std::deque<Shared::Entry> dropped;  // freed off the lock
  std::lock_guard<std::mutex> lock(shared_->mutex);
  if (shared_->stopping) return;
  dropped.swap(shared_->queue);
  shared_->queue.push_back({std::move(task), Shared::kCommand});
  shared_->changed.notify_all();
}

bool SerialWorker::WaitIdle(std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  // A task that waits on its own worker uses up the whole bound, since it counts as running
  // itself.
  return shared_->changed.wait_for(lock, bound, [&] { return !shared_->running && shared_->queue.empty(); });
}

bool SerialWorker::Stop(std::chrono::milliseconds bound) {
  // A thread left behind may end later, so this can give true after an earlier Stop gave false.
  if (!thread_.joinable()) {  // stopped before: joined, or left behind
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->ended;
  }
  std::deque<Shared::Entry> dropped;
  bool ended = false;
  {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->stopping = true;
    dropped.swap(shared_->queue);
    shared_->changed.notify_all();
    // On the worker's own thread the loop cannot end before this task returns, so waiting would be
    // in vain and a join would fail; ended stays false and the thread is detached.
    if (std::this_thread::get_id() != thread_.get_id()) {
      ended = shared_->changed.wait_for(lock, bound, [&] { return shared_->ended; });
    }
  }
  if (ended) {
    thread_.join();
  } else {
    // Destroying a std::thread that is still joinable would terminate the program.
    thread_.detach();
  }
  return ended;
}

}  // namespace kolvane
