#pragma once
// A log in memory that takes nothing while `state` is not kWritten; the
// results in `next` come first, one an append.
#include <cstddef>
#include <deque>
#include <string>

#include "io_file.h"

namespace kolvane::testing {

class HeldLog : public IOFile {
 public:
  AppendResult TryAppendText(const char* text, const FixedPath&, std::size_t length) override {
    ++appends;
    AppendResult result = state;
    if (!next.empty()) {
      result = next.front();
      next.pop_front();
    }
    if (result == AppendResult::kWritten) bytes.append(text, length);
    return result;
  }
  AppendResult state = AppendResult::kWritten;
  std::deque<AppendResult> next;
  std::string bytes;
  int appends = 0;
};

}  // namespace kolvane::testing
