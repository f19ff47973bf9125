// How late a program's window answers, measured from outside: every 100 ms
// each window is sent a _NET_WM_PING (a WM_PROTOCOLS ClientMessage, as a
// window manager sends it); GTK answers it from its main loop, by sending the
// message back to the root window, so the time to the answer is how long the
// window's thread took to come round to it. Once per interval a line:
//   <seconds since the epoch> <worst ms of window 1> <worst ms of window 2> ...
// the worst being the longest time to an answer among the pings answered in
// the interval, or the age of a ping still unanswered at its end, whichever
// is longer (so a window that hangs shows, though it never answers).
// Runs until it is ended (SIGTERM) or the display goes.
// Usage: window_lateness INTERVAL_MS WINDOW...   (X window ids, as xdotool
//        prints them; with DISPLAY set)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/select.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPingPeriod = std::chrono::milliseconds(100);

struct Watched {
  Window window;
  std::map<long, Clock::time_point> unanswered;  // by the ping's number
  double worst_ms = 0;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A window that went (its program quit) makes sending to it an error: not
// one to end the prober over.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_lateness INTERVAL_MS WINDOW...\n");
    return 2;
  }
  const auto interval = std::chrono::milliseconds(std::atol(argv[1]));
  std::vector<Watched> watched;
  for (int i = 2; i < argc; ++i) watched.push_back({static_cast<Window>(std::strtoul(argv[i], nullptr, 0)), {}, 0});
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 3;
  XSetErrorHandler(IgnoreErrors);
  const Window root = DefaultRootWindow(display);
  // The answers are sent to the root window with the substructure masks.
  XSelectInput(display, root, SubstructureNotifyMask);
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display, "_NET_WM_PING", False);

  long number = 0;
  auto next_ping = Clock::now();
  auto interval_end = next_ping + interval;
  for (;;) {
    const auto now = Clock::now();
    if (now >= next_ping) {
      ++number;
      for (Watched& w : watched) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w.window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(ping);
        event.xclient.data.l[1] = number;  // echoed as the answer's time stamp
        event.xclient.data.l[2] = static_cast<long>(w.window);
        XSendEvent(display, w.window, False, NoEventMask, &event);
        w.unanswered[number] = Clock::now();
      }
      XFlush(display);
      next_ping += kPingPeriod;
    }
    if (now >= interval_end) {
      const double epoch =
          std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
      std::printf("%.1f", epoch);
      for (Watched& w : watched) {
        // The oldest ping still unanswered is the latest: the map is in
        // the order they went.
        if (!w.unanswered.empty()) w.worst_ms = std::max(w.worst_ms, Ms(now - w.unanswered.begin()->second));
        std::printf(" %.1f", w.worst_ms);
        w.worst_ms = 0;
      }
      std::printf("\n");
      std::fflush(stdout);
      interval_end += interval;
    }
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != ClientMessage || event.xclient.message_type != protocols ||
          static_cast<Atom>(event.xclient.data.l[0]) != ping) {
        continue;
      }
      const auto answered = Clock::now();
      for (Watched& w : watched) {
        if (static_cast<Window>(event.xclient.data.l[2]) != w.window) continue;
        const auto it = w.unanswered.find(event.xclient.data.l[1]);
        if (it == w.unanswered.end()) continue;
        w.worst_ms = std::max(w.worst_ms, Ms(answered - it->second));
        w.unanswered.erase(it);
      }
    }
    // Sleep until the next ping, the interval's end or an answer.
    const auto wake = std::min(next_ping, interval_end);
    const auto wait = std::max(wake - Clock::now(), Clock::duration::zero());
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(wait).count();
    timeval timeout{static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(ConnectionNumber(display), &readable);
    if (select(ConnectionNumber(display) + 1, &readable, nullptr, nullptr, &timeout) < 0) return 4;
  }
}
