// Linux: the signals through a pipe of our own (the handler writes a byte,
// which is all it does; the event loop watches the other end and ends the
// program from there), and the display's loss through Xlib's I/O error
// handler, which GDK sets to end the process at once.
#include "system_end.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace kolvane {
namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
int signal_pipe[2] = {-1, -1};

void EndOnce(bool sequence_only) {
  if (!RunSystemEndOnce(sequence_only)) return;
  // The outputs are safe now: a further signal ends the program as it
  // would have without us, should anything after this hold it.
  for (int signal : kEndingSignals) std::signal(signal, SIG_DFL);
}

// Any thread, in the signal's handler: one byte into the pipe, no more.
// Both ends are non-blocking: a full pipe (signals the loop has not read
// yet) already says enough.
extern "C" void OnEndingSignal(int) {
  const int saved = errno;
  const char byte = 1;
  if (write(signal_pipe[1], &byte, 1) < 0) {
    // Full: the loop has a byte to read already.
  }
  errno = saved;
}

// The window's thread, in the event loop (or a dialog's loop in it).
gboolean OnSignalPipe(gint fd, GIOCondition, gpointer) {
  char bytes[64];
  while (read(fd, bytes, sizeof bytes) > 0) {
  }
  EndOnce(false);
  return G_SOURCE_CONTINUE;  // a second signal while it ends is read and let go
}

// On the window's thread, inside the Xlib call that found the connection
// gone; no window can be drawn or closed now. Xlib ends the process if this
// returns: the shutdown sequence first, then the end GDK would have made.
int OnDisplayLost(Display*) {
  EndOnce(true);
  _exit(1);
}

}  // namespace

bool EndMessageBoxes(const std::vector<void*>& ours) {
  bool ended = false;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    GtkWidget* window = GTK_WIDGET(item->data);
    if (!GTK_IS_DIALOG(window) || !gtk_widget_get_visible(window)) continue;
    if (std::find(ours.begin(), ours.end(), static_cast<void*>(window)) != ours.end()) continue;
    // Ends gtk_dialog_run, under which a message box is shown.
    gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_DELETE_EVENT);
    ended = true;
  }
  g_list_free(windows);
  return ended;
}

void BeforeTheToolkitStarts() { gdk_set_allowed_backends("x11,*"); }

void EndAtTheSystemsWord(wxApp&, SystemEnd end) {
  KeepSystemEnd(std::move(end));
  if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    g_unix_fd_add(signal_pipe[0], G_IO_IN, OnSignalPipe, nullptr);
    struct sigaction action = {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kEndingSignals) sigaction(signal, &action, nullptr);
  }
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) XSetIOErrorHandler(OnDisplayLost);
#endif
}

}  // namespace kolvane
