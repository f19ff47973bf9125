#pragma once
// The saves asked of the files' thread (a chart's PNG, its readings' CSV)
// and not yet done. Each waits here with what makes its bytes, so that the
// bytes are made on the files' thread, not the window's, and so that a save
// whose place in the thread's line went at quit (the last flush of the logs
// takes the line alone) is still done, within the quit's bound, or named as
// not done.
//
// A save is waiting (Add), then running (Run or RunWaiting took it), then
// gone. Once closed, no save starts, and one still running writes nothing
// once its bytes are made (one already writing then finishes, and is named
// as not done all the same: nobody waits to see it end).
#include <wx/string.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kolvane {

class SaveLine {
 public:
  // Makes the file's bytes; called on the files' thread.
  using MakeBytes = std::function<std::string()>;
  // Told, on the files' thread, of each save done: its path and whether the
  // file was written whole.
  using Told = std::function<void(const wxString& path, bool saved)>;

  // Window's thread: a save joins the line; its number for Run and Forget.
  std::uint64_t Add(const wxString& path, MakeBytes make);
  // Window's thread: the save will not run (the files' thread refused it).
  void Forget(std::uint64_t id);

  // Files' thread: save `id`, if it still waits: its bytes made and written
  // to its path; `told` hears of it.
  void Run(std::uint64_t id, const Told& told);
  // Files' thread, at quit: every save still waiting, in the order asked,
  // each started only before `until`.
  void RunWaiting(std::chrono::steady_clock::time_point until, const Told& told);

  // Any thread: no save starts from now on. The paths of the saves not done
  // (waiting, or still running), in the order asked.
  std::vector<wxString> Close();

 private:
  struct Save {
    std::uint64_t id;
    wxString path;
    MakeBytes make;
  };
  // Takes the save `id` (or, for 0, the first: numbers start at 1) out of
  // the waiting ones and counts it running; false when there is none or the
  // line is closed.
  bool Take(std::uint64_t id, Save& taken);
  void Write(Save& save, const Told& told);

  std::mutex mutex_;
  std::deque<Save> waiting_;
  std::vector<Save> running_;  // path and id only: the bytes' maker is with the thread
  std::uint64_t last_id_ = 0;
  bool closed_ = false;
};

}  // namespace kolvane
