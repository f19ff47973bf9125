#pragma once
// A thread of its own that runs tasks one at a time, in the order they were
// posted, from a bounded queue: the supplies' operations run there, so that
// the window's thread never waits on a supply or a file.
//
// A tick (a task posted with PostTick) is dropped while the previous tick of
// its kind is still queued or running, never stacked. Stop ends the thread: it lets the
// running task finish for at most a bound and, if it does not, leaves the
// thread behind with what its tasks hold (they keep what they use alive
// themselves).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kolvane {

class SerialWorker {
 public:
  using Task = std::function<void()>;

  explicit SerialWorker(std::size_t capacity);
  // Stops, waiting for the running task at most a second.
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  // Queues a task after those queued; false (and the task dropped) when the
  // queue is full or the worker stopped.
  bool Post(Task task);
  // Queues a tick of kind `kind` (0 or more), unless the last tick of that
  // kind is still queued or running.
  bool PostTick(int kind, Task task);
  // Queues a task of kind `kind` unless one of that kind is still queued:
  // one that is already running may have missed what this one is for.
  bool PostCoalesced(int kind, Task task);
  // Drops every queued task and queues this one alone: it runs as soon as
  // the running task, if any, has ended.
  void PostAlone(Task task);

  // Waits at most `bound` until nothing is queued or running; true if so.
  bool WaitIdle(std::chrono::milliseconds bound);
  // Takes no more tasks, drops the queued ones, and waits at most `bound`
  // for the running one; true when the thread has ended (it is joined),
  // false when it was left behind. From a task of its own (the last owner
  // let go there) the thread is left to end by itself.
  bool Stop(std::chrono::milliseconds bound);

 private:
  struct Shared;
  static void Run(const std::shared_ptr<Shared>& shared);
  bool Queue(int kind, Task task, bool drop_while_running);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace kolvane
