#pragma once
// The system's word that the program is to end, as the user's Quit is:
// on Linux SIGTERM (a shutdown, a logout, kill, systemctl, timeout), SIGHUP
// (the terminal closed), SIGINT (Ctrl+C) and SIGQUIT, and the X display
// gone (the server crashed, a remote desktop ended); on Windows the end of
// the session (WM_ENDSESSION) and a console's close, Ctrl+C or Ctrl+Break
// where a console is attached. Each runs `end` on the window's thread, in
// the window's event loop (a signal only wakes the loop through a pipe;
// nothing is done in the handler), so that every way a program ends goes
// through its one shutdown sequence: 'C' to every output, the logs kept,
// the saves done or named.
//
// `end(sequence_only)`: with it, only what needs no window, the shutdown
// sequence: the display is gone (the process then ends at once, as the
// toolkit would have ended it), or the toolkit closes the windows itself
// (the session's end on Windows). Otherwise the windows go too
// (CloseForTheSystem), and the event loop ends as after Quit. A second
// word while `end` runs, or after it, is not acted on: it cannot cut the
// sequence short.
//
// SIGKILL and a power cut cannot be caught: nothing runs then.
#include <wx/app.h>
#include <wx/window.h>

#include <functional>
#include <vector>

namespace kolvane {

using SystemEnd = std::function<void(bool sequence_only)>;

// The application's OnInit, once its main window is made. Once per process.
void EndAtTheSystemsWord(wxApp& app, SystemEnd end);

// The application's constructor, before the toolkit opens its display. On
// Linux, X11 where there is one (XWayland in a Wayland session): its loss
// reaches EndAtTheSystemsWord, where a Wayland compositor's end would end
// the process with no Stop. Wayland itself where there is no X11.
void BeforeTheToolkitStarts();

// Once the shutdown sequence has run: every modal dialog ends as if
// cancelled, one loop at a time from the innermost (its caller goes on, and
// finds nothing chosen), the toolkit's message boxes too (an error shown at
// idle would hold the event loop, and the end, until someone clicks it);
// then `frame`, with the windows it owns, is destroyed.
void CloseForTheSystem(wxWindow& frame);

// The toolkit's own message boxes, which are no window of ours, end as if
// cancelled; `ours` are the native windows of our own dialogs, which end
// through the toolkit (system_end_gtk.cpp, system_end_msw.cpp). True when
// there was one.
bool EndMessageBoxes(const std::vector<void*>& ours);

// The platform's side (system_end_gtk.cpp, system_end_msw.cpp), on the
// window's thread: keeps `end` for the system's word; runs it, once, after
// what is logged goes to the standard error, not into a box (nobody is
// there to click one, and a box would hold the end). True when it ran now.
void KeepSystemEnd(SystemEnd end);
bool RunSystemEndOnce(bool sequence_only);

}  // namespace kolvane
