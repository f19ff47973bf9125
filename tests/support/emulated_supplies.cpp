// Emulated supplies for the real programs: a Linux program, run under
// umockdev-wrapper, that adds hidraw nodes, plays a supply at the other end
// of each, and runs COMMAND as its child: the Linux program on hidraw, or a
// wine session, whose HID bus sees the nodes as USB devices.
//
//   emulated_supplies [--record DIR] DEVICE... -- COMMAND [ARG...]
//   DEVICE:  supply:N:LOAD   /dev/hidrawN, "KORV QTX: TORAN5200", a simulated
//                            supply with a load of LOAD kOhm
//            other:N         /dev/hidrawN, "USB Optical Mouse", never answers
//
// Each supply answers as the simulated supply does (bytes 1..64 of its
// reply, no report-ID byte on the wire), with its node number N in the last
// byte so that a test can tell the supplies apart, and for a test's own
// letters:
//   'E'  the 64 bytes received after the report-ID byte, as they came; '!'
//        in place of the letter when the report was not 65 bytes with ID 0
//   'Q'  no answer ever
//   'L'  the answer 400 ms late
//   'B'  the answer late by bytes 2 and 3 (low byte first) in ms: the edge
//        of the program's bound, swept by a test
//   'U'  no answer, and the node is unplugged
//   'H'  no answer, and nothing more is read from the node (the supply's
//        firmware hangs: writes block once the node's buffer is full)
//   'V'  no answer, and the device is taken off the bus; a second later the
//        same supply (serial number, load) comes back at node N+20
//   'W'  no answer, and the device is taken off the bus; a second later
//        another supply (serial number N+40) comes at node N+40
// With --record, a test may also leave these files in DIR, each taken
// within 50 ms and removed:
//   unplug-N  node N is taken off the bus
//   plug-N    the supply of node N comes back at node N+20, as after 'V'
//             (its output off, as after a loss of power)
//   silent-N  the supply of node N answers nothing from now on (it still
//             takes every report, and the record still gets its letter)
//   short-N   the load of node N's supply drops to 10 kOhm: it draws too
//             much current (1500 V reads 150 mA, clipped to 65.535 mA)
//   mend-N    node N's supply has its own load again
// With --record, DIR/hidrawN gets the letter of every report received,
// DIR/reportsN a line for each: the milliseconds since start, the letter,
// the set-point counts and polarity byte a 'S' carries (0 0 for the rest)
// and the current in the reply (0.001 mA; -1 for no reply), and
// DIR/opened appears once each node's report descriptor has been read (wine
// reads it when it takes the device on).
// Exits with COMMAND's status.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "emulated_hidraw.h"
#include "hidraw_player.h"
#include "simulated_supply.h"

namespace {

using kolvane::Report;
using kolvane::SimulatedSupply;
using Response = kolvane::testing::HidrawPlayer::Response;

// The reports files' clock.
const std::chrono::steady_clock::time_point kStart = std::chrono::steady_clock::now();

struct Device {
  std::unique_ptr<SimulatedSupply> supply;  // none: another device, never answers
  unsigned load = 0;
  std::string record;                       // file of received letters, or empty
  std::string reports;                      // file of received reports, or empty
  bool silent = false;                      // answers nothing (silent-N)
};

// The supply's reply to one report; bytes 1..64 of the wire form.
std::vector<unsigned char> Reply(int number, SimulatedSupply& supply, const unsigned char* got,
                                 std::size_t length) {
  Report report{};
  // wine writes the report-ID byte first, as hidraw wants it.
  const bool whole = length == kolvane::kReportLength && got[0] == 0;
  std::memcpy(report.data(), got, std::min(length, report.size()));
  std::vector<unsigned char> reply(64, 0);
  if (report[1] == 'E') {
    std::memcpy(reply.data(), report.data() + 1, 64);
    if (!whole) reply[0] = '!';
    return reply;
  }
  const auto answer = supply.Receive(report);
  if (answer) std::memcpy(reply.data(), answer->data() + 1, 64);
  reply[63] = static_cast<unsigned char>(number);
  return reply;
}

// One line of DIR/reportsN; `current` is -1 when nothing answered.
void WriteReportLine(const std::string& file, const unsigned char* got, std::size_t length, int current) {
  const long long ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - kStart).count();
  const bool set = length > 5 && got[1] == 'S';
  const unsigned counts = set ? got[3] | got[4] << 8 : 0;
  const unsigned polarity = set ? got[5] : 0;
  std::ofstream(file, std::ios::app) << ms << ' ' << static_cast<char>(got[1]) << ' ' << counts << ' ' << polarity
                                     << ' ' << current << '\n';
}

Response Respond(int number, Device& device, const unsigned char* got, std::size_t length) {
  Response response;
  if (length <= 1 || !device.supply) return response;
  const unsigned char letter = got[1];
  if (!device.record.empty()) {
    std::ofstream(device.record, std::ios::app | std::ios::binary).put(static_cast<char>(letter));
  }
  if (letter == 'Q' || device.silent) {
    if (!device.reports.empty()) WriteReportLine(device.reports, got, length, -1);
    return response;
  }
  if (letter == 'U' || letter == 'H' || letter == 'V' || letter == 'W') {
    response.kind = letter == 'H' ? Response::Kind::kHang : Response::Kind::kUnplug;
    return response;
  }
  response.bytes = Reply(number, *device.supply, got, length);
  if (!device.reports.empty()) {
    WriteReportLine(device.reports, got, length, response.bytes[2] | response.bytes[3] << 8);
  }
  response.kind = letter == 'L' || letter == 'B' ? Response::Kind::kLate : Response::Kind::kNow;
  response.delay_ms = letter == 'B' && length > 3 ? got[2] | got[3] << 8 : 400;
  return response;
}

int Usage() {
  std::fprintf(stderr,
               "usage: emulated_supplies [--record DIR] supply:N:LOAD|other:N... -- COMMAND...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string record_folder;
  std::map<int, Device> devices;  // by node number
  std::mutex devices_mutex;       // the player and the replugging thread share them
  std::vector<std::pair<int, bool>> to_replug;  // nodes a 'V' (false) or 'W' (true) took off the bus
  std::vector<int> to_take_off, to_plug_back;  // asked for by control files
  // Serial number by node: a node's own number at start; a supply that
  // came back keeps its own.
  std::map<int, std::string> serials;
  kolvane::testing::EmulatedHidrawBus bus;
  kolvane::testing::HidrawPlayer player([&](int number, const unsigned char* got, std::size_t length) {
    std::lock_guard<std::mutex> lock(devices_mutex);
    if (length > 1 && (got[1] == 'V' || got[1] == 'W')) to_replug.emplace_back(number, got[1] == 'W');
    return Respond(number, devices.at(number), got, length);
  });
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    const std::string arg = argv[i];
    if (arg == "--record" && i + 1 < argc) {
      record_folder = argv[++i];
      continue;
    }
    Device device;
    int number = 0;
    unsigned load = 0;
    std::string product;
    if (std::sscanf(arg.c_str(), "supply:%d:%u", &number, &load) == 2) {
      device.supply = std::make_unique<SimulatedSupply>(load);
      device.load = load;
      product = "KORV QTX: TORAN5200";
    } else if (std::sscanf(arg.c_str(), "other:%d", &number) == 1) {
      product = "USB Optical Mouse";
    } else {
      return Usage();
    }
    std::string error;
    const int fd = bus.Add(number, product, !device.supply, error);
    if (fd < 0) {
      std::fprintf(stderr, "emulated_supplies: %s\n", error.c_str());
      return 1;
    }
    if (!record_folder.empty()) {
      device.record = record_folder + "/hidraw" + std::to_string(number);
      std::ofstream(device.record, std::ios::trunc);
      device.reports = record_folder + "/reports" + std::to_string(number);
      std::ofstream(device.reports, std::ios::trunc);
    }
    devices[number] = std::move(device);
    serials[number] = std::to_string(number);
    player.Attach(number, fd);
  }
  if (i + 1 >= argc) return Usage();
  // What an earlier run left in DIR says nothing of this one.
  for (const auto& device : devices) {
    if (record_folder.empty()) break;
    const std::string n = std::to_string(device.first);
    for (const std::string& left : {"hidraw" + std::to_string(device.first + 20), "unplug-" + n, "plug-" + n,
                                    "silent-" + n, "short-" + n, "mend-" + n}) {
      std::remove((record_folder + "/" + left).c_str());
    }
  }

  // DIR/opened once wine has read every node's report descriptor.
  const std::string marker = record_folder.empty() ? "" : record_folder + "/opened";
  if (!marker.empty()) std::remove(marker.c_str());
  std::atomic<bool> running{true};
  player.Start();
  std::thread opened([&] {
    if (marker.empty()) return;
    while (running && bus.DescriptorsRead() < static_cast<int>(devices.size())) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (running) std::ofstream(marker, std::ios::trunc);
  });
  // A supply taken off the bus comes back at node N+20: its serial number,
  // a fresh supply of the same load (its power was off). Or another supply
  // comes: node N+40, serial number N+40. Either is a USB device of its own
  // in the emulated sysfs ("usb<node>"): wine's HID bus takes a device
  // added where another was removed only now and then.
  const auto plug_back = [&](int n, bool another = false) {
    const int back_at = n + (another ? 40 : 20);
    Device back;
    {
      std::lock_guard<std::mutex> lock(devices_mutex);
      back.load = devices.at(n).load;
      back.supply = std::make_unique<SimulatedSupply>(back.load);
      back.record = devices.at(n).record.empty() ? "" : record_folder + "/hidraw" + std::to_string(back_at);
    }
    if (!back.record.empty()) std::ofstream(back.record, std::ios::trunc);
    std::string error;
    std::string serial;
    {
      std::lock_guard<std::mutex> lock(devices_mutex);
      serial = another ? std::to_string(back_at) : serials.at(n);
    }
    const int fd = bus.Add(back_at, "KORV QTX: TORAN5200", false, serial, "usb" + std::to_string(back_at), error);
    if (fd < 0) {
      std::fprintf(stderr, "emulated_supplies: %s\n", error.c_str());
      return;
    }
    {
      std::lock_guard<std::mutex> lock(devices_mutex);
      devices[back_at] = std::move(back);
      serials[back_at] = serial;
    }
    player.Attach(back_at, fd);
  };
  // Takes a control file's request: true (and the file gone) if it was there.
  const auto asked = [&](const char* what, int n) {
    return !record_folder.empty() &&
           std::remove((record_folder + "/" + what + "-" + std::to_string(n)).c_str()) == 0;
  };
  std::thread replugging([&] {
    while (running) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::vector<std::pair<int, bool>> nodes;
      {
        std::lock_guard<std::mutex> lock(devices_mutex);
        nodes.swap(to_replug);
        for (auto& device : devices) {
          if (asked("unplug", device.first)) to_take_off.push_back(device.first);
          if (asked("plug", device.first)) to_plug_back.push_back(device.first);
          if (asked("silent", device.first)) device.second.silent = true;
          if (asked("short", device.first) && device.second.supply) device.second.supply->SetLoad(10);
          if (asked("mend", device.first) && device.second.supply) device.second.supply->SetLoad(device.second.load);
        }
      }
      for (const auto& [n, another] : nodes) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        bus.Remove(n);
        plug_back(n, another);
      }
      for (const int n : to_take_off) {
        player.Unplug(n);
        bus.Remove(n);
      }
      to_take_off.clear();
      for (const int n : to_plug_back) plug_back(n);
      to_plug_back.clear();
    }
  });
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[i + 1], argv + i + 1);
    std::perror("emulated_supplies: exec");
    _exit(127);
  }
  int status = 0;
  while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  running = false;
  opened.join();
  replugging.join();
  player.Stop();
  if (child < 0) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
