/*
 * Moves each save from the waiting queue to the running list and then out, one mutex guarding
 * both, the last id and the closed flag. Bytes are made and written off the lock, so Add and Close
 * need not wait for a slow disk.
 */
#include "save_line.h"

#include <wx/ffile.h>
#include <wx/log.h>

#include <algorithm>
#include <utility>

namespace kolvane {

std::uint64_t SaveLine::Add(const wxString& path, MakeBytes make) {
  std::lock_guard<std::mutex> lock(mutex_);
  waiting_.push_back({++last_id_, path, std::move(make)});
  return last_id_;
}

void SaveLine::Forget(std::uint64_t id) {
  // Declared before the lock, so destroyed after it is released.
  std::deque<Save> forgotten;  // what its maker holds goes off the lock
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = std::find_if(waiting_.begin(), waiting_.end(), [id](const Save& s) { return s.id == id; });
  if (it == waiting_.end()) return;
  forgotten.push_back(std::move(*it));
  waiting_.erase(it);
}

bool SaveLine::Take(std::uint64_t id, Save& taken) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return false;
  const auto it = std::find_if(waiting_.begin(), waiting_.end(),
                               [id](const Save& s) { return id == 0 || s.id == id; });
  if (it == waiting_.end()) return false;
  taken = std::move(*it);
  waiting_.erase(it);
  running_.push_back({taken.id, taken.path, nullptr});
  return true;
}

void SaveLine::Write(Save& save, const Told& told) {
  const std::string bytes = save.make();
  save.make = nullptr;  // what it held (a copy of the readings, the chart's pixels) goes now
  bool write = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    write = !closed_;
  }
  bool saved = false;
  // Checked before the open, because "wb" empties an existing file at once.
  if (write) {
    wxLogNull quiet;  // the caller says it; no box from this thread
    wxFFile file(save.path, "wb");
    // Close counts too: buffered bytes may fail only when flushed.
    saved = file.IsOpened() && file.Write(bytes.data(), bytes.size()) == bytes.size() && file.Close();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_.erase(std::remove_if(running_.begin(), running_.end(), [&](const Save& s) { return s.id == save.id; }),
                   running_.end());
  }
  // Called off the lock and after the save left running_, so `told` may itself call Add or Close.
  if (write) told(save.path, saved);
}

void SaveLine::Run(std::uint64_t id, const Told& told) {
  Save save;
  if (Take(id, save)) Write(save, told);
}

void SaveLine::RunWaiting(std::chrono::steady_clock::time_point until, const Told& told) {
  // The time is tested first: a save taken too late would leave the queue unwritten.
  Save save;
  while (std::chrono::steady_clock::now() < until && Take(0, save)) Write(save, told);
}

std::vector<wxString> SaveLine::Close() {
  std::deque<Save> dropped;  // what their makers hold goes off the lock
  std::vector<wxString> not_done;
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  std::vector<const Save*> all;
  for (const Save& s : running_) all.push_back(&s);
  for (const Save& s : waiting_) all.push_back(&s);
  // Run can take a later save first: with 3 running and 1 waiting, sorting gives 1, 3.
  std::sort(all.begin(), all.end(), [](const Save* a, const Save* b) { return a->id < b->id; });
  for (const Save* s : all) not_done.push_back(s->path);
  // Only after the paths are copied, as `all` points into waiting_.
  dropped.swap(waiting_);
  return not_done;
}

}  // namespace kolvane
