#pragma once
// A wx log target that keeps every message, so a test can check what the user
// would have been shown.
#include <wx/log.h>

#include <string>
#include <vector>

namespace kolvane::testing {

class CapturedLog : public wxLog {
 public:
  struct Entry {
    wxLogLevel level;
    std::string text;
  };

  CapturedLog() { previous_ = wxLog::SetActiveTarget(this); }
  // What other threads logged and wx keeps for this one is taken here too:
  // left for the target before, it would reach a message box at exit (on
  // Windows) after the test.
  ~CapturedLog() override {
    wxLog::FlushActive();
    wxLog::SetActiveTarget(previous_);
  }

  const std::vector<Entry>& entries() const { return entries_; }
  void Clear() { entries_.clear(); }
  // The error messages, in order.
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const Entry& e : entries_) {
      if (e.level <= wxLOG_Error) out.push_back(e.text);
    }
    return out;
  }

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override {
    entries_.push_back({level, msg.utf8_string()});
  }

 private:
  wxLog* previous_ = nullptr;
  std::vector<Entry> entries_;
};

}  // namespace kolvane::testing
