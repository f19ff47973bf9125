#include "work_thread.h"

#include <utility>

namespace kolvane {

// What the thread and its owner share; the thread holds it too, so that a
// thread left behind never touches freed memory.
struct WorkThread::Shared {
  static constexpr int kJob = -1;
  // A place in line: a job, or a mailbox that was raised.
  struct Entry {
    Job job;
    int mailbox = kJob;
    bool yields = false;  // a job that a RaiseFirst drops
    bool first = false;   // a mailbox raised first
  };
  struct Mailbox {
    Job job;
    bool due = false;  // in line, not yet started
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Entry> line;
  std::size_t jobs_in_line = 0;
  std::vector<Mailbox> mailboxes;
  std::size_t capacity = 0;
  bool running = false;  // a job is running
  bool stopping = false;
  bool ended = false;    // the thread has left its loop

  bool Idle() const { return !running && line.empty(); }
  void DropLine(std::deque<Entry>& dropped) {
    dropped.swap(line);
    jobs_in_line = 0;
    for (Mailbox& box : mailboxes) box.due = false;
  }
};

WorkThread::WorkThread(std::size_t capacity) : shared_(std::make_shared<Shared>()) {
  shared_->capacity = capacity;
  thread_ = std::thread(Run, shared_);
}

WorkThread::~WorkThread() { Stop(std::chrono::seconds(1)); }

void WorkThread::Run(const std::shared_ptr<Shared>& shared) {
  std::unique_lock<std::mutex> lock(shared->mutex);
  for (;;) {
    shared->changed.wait(lock, [&] { return shared->stopping || !shared->line.empty(); });
    if (shared->stopping && shared->line.empty()) break;
    Shared::Entry entry = std::move(shared->line.front());
    shared->line.pop_front();
    if (entry.mailbox == Shared::kJob) {
      --shared->jobs_in_line;
    } else {
      // A raise from here on takes a new place in line. The job is copied:
      // the list's storage may move while it runs.
      Shared::Mailbox& box = shared->mailboxes[static_cast<std::size_t>(entry.mailbox)];
      box.due = false;
      entry.job = box.job;
    }
    shared->running = true;
    lock.unlock();
    entry.job();
    entry.job = nullptr;  // what it holds goes here, off the lock
    lock.lock();
    shared->running = false;
    shared->changed.notify_all();
  }
  shared->ended = true;
  shared->changed.notify_all();
}

int WorkThread::AddMailbox(Job job) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->mailboxes.push_back({std::move(job), false});
  return static_cast<int>(shared_->mailboxes.size()) - 1;
}

void WorkThread::Raise(int mailbox) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  if (shared_->stopping) return;
  Shared::Mailbox& box = shared_->mailboxes.at(static_cast<std::size_t>(mailbox));
  if (box.due) return;  // in line already: it runs once for every raise before it starts
  box.due = true;
  shared_->line.push_back({nullptr, mailbox});
  shared_->changed.notify_all();
}

void WorkThread::RaiseFirst(int mailbox, bool before_all) {
  std::deque<Shared::Entry> dropped;  // freed off the lock
  std::lock_guard<std::mutex> lock(shared_->mutex);
  if (shared_->stopping) return;
  Shared::Mailbox& box = shared_->mailboxes.at(static_cast<std::size_t>(mailbox));
  std::deque<Shared::Entry> kept;
  std::size_t firsts = 0;
  for (Shared::Entry& entry : shared_->line) {
    if (entry.mailbox == mailbox) continue;  // its place moves
    if (entry.mailbox == Shared::kJob && entry.yields) {
      --shared_->jobs_in_line;
      dropped.push_back(std::move(entry));
      continue;
    }
    if (entry.first) ++firsts;
    kept.push_back(std::move(entry));
  }
  Shared::Entry raised{nullptr, mailbox};
  raised.first = true;
  kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(before_all ? 0 : firsts), std::move(raised));
  shared_->line.swap(kept);
  box.due = true;
  shared_->changed.notify_all();
}

bool WorkThread::Post(Job job, bool yields) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  if (shared_->stopping || shared_->jobs_in_line >= shared_->capacity) return false;
  shared_->line.push_back({std::move(job), Shared::kJob, yields});
  ++shared_->jobs_in_line;
  shared_->changed.notify_all();
  return true;
}

void WorkThread::PostAlone(Job job) {
  std::deque<Shared::Entry> dropped;  // freed off the lock
  std::lock_guard<std::mutex> lock(shared_->mutex);
  if (shared_->stopping) return;
  shared_->DropLine(dropped);
  shared_->line.push_back({std::move(job), Shared::kJob});
  ++shared_->jobs_in_line;
  shared_->changed.notify_all();
}

bool WorkThread::WaitIdle(std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  return shared_->changed.wait_for(lock, bound, [&] { return shared_->Idle(); });
}

bool WorkThread::Stop(std::chrono::milliseconds bound) {
  if (!thread_.joinable()) {  // stopped before: joined, or left behind
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->ended;
  }
  std::deque<Shared::Entry> dropped;
  bool ended = false;
  {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->stopping = true;
    shared_->DropLine(dropped);
    shared_->changed.notify_all();
    if (std::this_thread::get_id() != thread_.get_id()) {
      ended = shared_->changed.wait_for(lock, bound, [&] { return shared_->ended; });
    }
  }
  if (ended) {
    thread_.join();
  } else {
    thread_.detach();
  }
  return ended;
}

}  // namespace kolvane
