#pragma once
// The reports a simulated bus recorded, as "0G 1G": member index and letter
// of each. A Stop goes to every channel side by side, so the order of one
// Stop's reports is the system's: each run of Stops is listed by member
// index.
#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "report_layout.h"
#include "simulated_hid_bus.h"

namespace kolvane::testing {

inline std::string SentLetters(const std::deque<SimulatedHidBus::SentReport>& sent) {
  std::vector<std::pair<int, char>> letters;
  for (const auto& s : sent) letters.emplace_back(s.member_index, static_cast<char>(s.report[1]));
  for (auto run = letters.begin(); run != letters.end();) {
    auto end = std::find_if(run, letters.end(), [](const auto& l) { return l.second != kCommandStop; });
    std::sort(run, end);
    run = end == run ? run + 1 : end;
  }
  std::string out;
  for (const auto& [member, letter] : letters) {
    if (!out.empty()) out += ' ';
    out += std::to_string(member) + letter;
  }
  return out;
}

}  // namespace kolvane::testing
