// Reads a running program's controls over the accessibility bus (AT-SPI), as
// a screen reader does, and prints one line per control that has a name or
// is a text box or status bar: its role, a TAB, its name; and for one that
// has a description, a line "description", a TAB, the description.
// Usage: atspi_probe PID
#include <atspi/atspi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::string Take(gchar* text) {
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

void Walk(AtspiAccessible* node, int depth) {
  if (depth > 40) return;
  const std::string role = Take(atspi_accessible_get_role_name(node, nullptr));
  const std::string name = Take(atspi_accessible_get_name(node, nullptr));
  if (!name.empty() || role == "text" || role == "status bar") {
    std::printf("%s\t%s\n", role.c_str(), name.c_str());
  }
  const std::string description = Take(atspi_accessible_get_description(node, nullptr));
  if (!description.empty()) std::printf("description\t%s\n", description.c_str());
  const int children = atspi_accessible_get_child_count(node, nullptr);
  for (int i = 0; i < children; ++i) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
    if (!child) continue;
    Walk(child, depth + 1);
    g_object_unref(child);
  }
}

// The application whose process is `pid`, once it has registered.
AtspiAccessible* FindApplication(guint pid) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    const int apps = atspi_accessible_get_child_count(desktop, nullptr);
    for (int i = 0; i < apps; ++i) {
      AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
      if (app && atspi_accessible_get_process_id(app, nullptr) == pid) {
        g_object_unref(desktop);
        return app;
      }
      if (app) g_object_unref(app);
    }
    g_object_unref(desktop);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (atspi_init() < 0) return 3;
  AtspiAccessible* app = FindApplication(static_cast<guint>(std::strtoul(argv[1], nullptr, 10)));
  if (!app) {
    std::fprintf(stderr, "no application with pid %s on the accessibility bus\n", argv[1]);
    return 1;
  }
  Walk(app, 0);
  g_object_unref(app);
  return 0;
}
