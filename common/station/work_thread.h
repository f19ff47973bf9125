#pragma once
// A thread of its own, serving one side of the station (the supplies, the
// files or the disk), so that the window's thread never waits on a supply
// or a file.
//
// It serves two kinds of work, one at a time, in one line, in the order they
// came:
// - jobs (a command: Go, Stop, a Set, a save), each run once; at most
//   `capacity` wait;
// - mailboxes: a job registered once that is due or not. Its first Raise
//   gives it a place in line; raises before it starts add nothing (it runs
//   once for all of them), and a raise while it runs gives it a new place. So
//   a raise is never dropped, and never stacked. What a mailbox carries (a
//   settings reading, the devices that changed) its owner keeps beside it;
//   the job takes it when it runs.
//
// Stop ends the thread: it lets the running job finish for at most a bound
// and, if it does not, leaves the thread behind with what its jobs hold
// (they keep what they use alive themselves).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kolvane {

class WorkThread {
 public:
  using Job = std::function<void()>;

  explicit WorkThread(std::size_t capacity);
  // Stops, waiting for the running job at most a second.
  ~WorkThread();
  WorkThread(const WorkThread&) = delete;
  WorkThread& operator=(const WorkThread&) = delete;

  // Any thread: adds a mailbox whose job is `job`; gives its number for Raise.
  int AddMailbox(Job job);
  // Any thread: the mailbox's job is to run (again).
  void Raise(int mailbox);
  // Any thread: the mailbox's job runs next: its place in line (it keeps
  // only one) moves ahead of everything but mailboxes raised first before
  // it that have not started (with `before_all`, ahead of those too). Never
  // refused while the thread runs. Every job in line that was posted as
  // `yields` is dropped: it never runs.
  void RaiseFirst(int mailbox, bool before_all = false);
  // Any thread: queues a job after those queued; false (and the job dropped)
  // when the queue is full or the thread stopped. A job that `yields` is
  // dropped by a RaiseFirst that comes while it waits.
  bool Post(Job job, bool yields = false);
  // Any thread: drops every queued job and every raise, and queues this one
  // alone: it runs as soon as the running job, if any, has ended.
  void PostAlone(Job job);

  // Any other thread: waits at most `bound` until nothing is queued, due or
  // running; true if so.
  bool WaitIdle(std::chrono::milliseconds bound);
  // Any thread: takes no more jobs, drops the queued ones, and waits at most
  // `bound` for the running one; true when the thread has ended (it is
  // joined), false when it was left behind. From a job of its own (the last
  // owner let go there) the thread is left to end by itself.
  bool Stop(std::chrono::milliseconds bound);

 private:
  struct Shared;
  static void Run(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace kolvane
