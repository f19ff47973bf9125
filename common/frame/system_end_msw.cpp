// Windows: the end of the session (WM_QUERYENDSESSION, then WM_ENDSESSION,
// which the toolkit turns into wxEVT_END_SESSION on the window's thread),
// and a console's close, Ctrl+C or Ctrl+Break where a console is attached
// (on a thread the system starts for it).
#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

#include "system_end.h"

namespace kolvane {
namespace {

HANDLE sequence_run = nullptr;  // set once `end` has run

void EndOnce(bool sequence_only) {
  RunSystemEndOnce(sequence_only);
  SetEvent(sequence_run);
}

struct BoxSearch {
  const std::vector<void*>* ours;
  bool ended = false;
};

// A message box of the window's thread that is none of ours.
BOOL CALLBACK EndMessageBox(HWND window, LPARAM search_address) {
  auto& search = *reinterpret_cast<BoxSearch*>(search_address);
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  const bool box = std::wstring(name) == L"#32770" && IsWindowVisible(window);
  if (box && std::find(search.ours->begin(), search.ours->end(), static_cast<void*>(window)) == search.ours->end()) {
    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    search.ended = true;
  }
  return TRUE;
}

// The system's thread for a console's event. The process ends soon after
// this returns from a close (and 5 s after the close in any case), so it
// waits for the window's thread to have run the sequence, within that.
BOOL WINAPI OnConsoleEvent(DWORD kind) {
  switch (kind) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT: break;
    default: return FALSE;  // a logoff or shutdown comes as WM_ENDSESSION
  }
  wxTheApp->CallAfter([] { EndOnce(false); });
  WaitForSingleObject(sequence_run, 4000);
  return TRUE;
}

}  // namespace

bool EndMessageBoxes(const std::vector<void*>& ours) {
  BoxSearch search{&ours};
  EnumThreadWindows(GetCurrentThreadId(), EndMessageBox, reinterpret_cast<LPARAM>(&search));
  return search.ended;
}

void BeforeTheToolkitStarts() {}

void EndAtTheSystemsWord(wxApp& app, SystemEnd end) {
  KeepSystemEnd(std::move(end));
  sequence_run = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The session ends once WM_QUERYENDSESSION is answered (nothing here
  // vetoes it), and the process with WM_ENDSESSION, before any idle moment
  // of ours: the sequence runs at the query, before the toolkit's own
  // handling closes the window, and at the end if it has not run.
  for (const auto type : {wxEVT_QUERY_END_SESSION, wxEVT_END_SESSION}) {
    app.Bind(type, [](wxCloseEvent& event) {
      EndOnce(true);
      event.Skip();
    });
  }
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace kolvane
