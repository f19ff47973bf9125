// Linux: the signals through the toolkit's own self-pipe (wxApp's
// SetSignalHandler writes a byte from the handler and calls ours from the
// event loop), and the display's loss through Xlib's I/O error handler,
// which GDK sets to end the process at once.
// The toolkit's headers first: Xlib's macros (Status, None, Bool) would
// change theirs.
#include "system_end.h"

#include <algorithm>
#include <csignal>
#include <utility>

#include <X11/Xlib.h>
#include <gtk/gtk.h>
#include <unistd.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace kolvane {
namespace {

// The one ending of the process: a signal handler and Xlib's handler take
// no closure.
SystemEnd& End() {
  static SystemEnd end;
  return end;
}
bool ending = false;

// On the window's thread, from the event loop.
void OnEndingSignal(int) {
  if (ending || !End()) return;
  ending = true;
  LogWithoutBoxes();
  End()(false);
}

// On the window's thread, inside the Xlib call that found the connection
// gone; no window can be drawn or closed now. Xlib ends the process if this
// returns: the shutdown sequence first, then the end GDK would have made.
int OnDisplayLost(Display*) {
  if (!ending && End()) {
    ending = true;
    LogWithoutBoxes();
    End()(true);
  }
  _exit(1);
}

}  // namespace

void EndMessageBoxes(const std::vector<void*>& ours) {
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    GtkWidget* window = GTK_WIDGET(item->data);
    if (!GTK_IS_DIALOG(window) || !gtk_widget_get_visible(window)) continue;
    if (std::find(ours.begin(), ours.end(), static_cast<void*>(window)) != ours.end()) continue;
    // Ends gtk_dialog_run, under which a message box is shown.
    gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_DELETE_EVENT);
  }
  g_list_free(windows);
}

void EndAtTheSystemsWord(wxApp& app, SystemEnd end) {
  End() = std::move(end);
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) app.SetSignalHandler(signal, OnEndingSignal);
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) XSetIOErrorHandler(OnDisplayLost);
#endif
}

}  // namespace kolvane
