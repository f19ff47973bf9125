#pragma once
// A log in memory that takes nothing while `state` is not kWritten; the
// results in `next` come first, one an append. Its syncs are counted.
#include <algorithm>
#include <cstddef>
#include <deque>
#include <optional>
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
  std::optional<std::string> ReadTail(const FixedPath&, std::size_t max_bytes) override {
    return bytes.substr(bytes.size() - std::min(bytes.size(), max_bytes));
  }
  AppendResult state = AppendResult::kWritten;
  std::deque<AppendResult> next;
  std::string bytes;
  int appends = 0;
};

}  // namespace kolvane::testing
