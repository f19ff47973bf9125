// Emulated supplies for the Windows programs under wine: a Linux program,
// run under umockdev-wrapper, that adds hidraw nodes, plays a supply at the
// other end of each, and runs COMMAND (the wine session) as its child, so
// that wine's HID bus sees the nodes as USB devices.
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
//   'U'  no answer, and the node is unplugged
// With --record, DIR/hidrawN gets the letter of every report received, and
// DIR/opened appears once each node's report descriptor has been read (wine
// reads it when it takes the device on).
// Exits with COMMAND's status.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "emulated_hidraw.h"
#include "simulated_supply.h"

namespace {

using Clock = std::chrono::steady_clock;
using kolvane::Report;
using kolvane::SimulatedSupply;

struct Device {
  int number = 0;
  int fd = -1;
  std::unique_ptr<SimulatedSupply> supply;  // none: another device, never answers
  std::string record;                       // file of received letters, or empty
};

struct LateReply {
  Clock::time_point due;
  int fd;
  std::vector<unsigned char> bytes;
};

std::vector<unsigned char> Answer(Device& device, const unsigned char* got, ssize_t length) {
  Report report{};
  // wine writes the report-ID byte first, as hidraw wants it.
  const bool whole = length == static_cast<ssize_t>(kolvane::kReportLength) && got[0] == 0;
  std::memcpy(report.data(), got, std::min<std::size_t>(length, report.size()));
  std::vector<unsigned char> reply(64, 0);
  if (report[1] == 'E') {
    std::memcpy(reply.data(), report.data() + 1, 64);
    if (!whole) reply[0] = '!';
    return reply;
  }
  const auto answer = device.supply->Receive(report);
  if (answer) std::memcpy(reply.data(), answer->data() + 1, 64);
  reply[63] = static_cast<unsigned char>(device.number);
  return reply;
}

void PlaySupplies(std::vector<Device>& devices, const kolvane::testing::EmulatedHidrawBus& bus,
                  const std::string& opened_marker, const std::atomic<bool>& running) {
  std::vector<LateReply> late;
  bool opened = false;
  while (running) {
    if (!opened && !opened_marker.empty() && bus.DescriptorsRead() >= static_cast<int>(devices.size())) {
      std::ofstream(opened_marker, std::ios::trunc);
      opened = true;
    }
    std::vector<pollfd> fds;
    std::vector<Device*> owners;
    for (Device& d : devices) {
      if (d.fd < 0) continue;
      fds.push_back({d.fd, POLLIN, 0});
      owners.push_back(&d);
    }
    poll(fds.data(), fds.size(), 10);
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      Device& device = *owners[i];
      unsigned char got[128];
      const ssize_t length = read(device.fd, got, sizeof got);
      if (length <= 1 || !device.supply) continue;
      const unsigned char letter = got[1];
      if (!device.record.empty()) {
        std::ofstream(device.record, std::ios::app | std::ios::binary).put(static_cast<char>(letter));
      }
      if (letter == 'Q') continue;
      if (letter == 'U') {
        kolvane::testing::EmulatedHidrawBus::Unplug(device.fd);
        device.fd = -1;
        continue;
      }
      const std::vector<unsigned char> reply = Answer(device, got, length);
      if (letter == 'L') {
        late.push_back({Clock::now() + std::chrono::milliseconds(400), device.fd, reply});
      } else {
        (void)!write(device.fd, reply.data(), reply.size());
      }
    }
    for (auto it = late.begin(); it != late.end();) {
      if (Clock::now() < it->due) { ++it; continue; }
      (void)!write(it->fd, it->bytes.data(), it->bytes.size());
      it = late.erase(it);
    }
  }
}

int Usage() {
  std::fprintf(stderr,
               "usage: emulated_supplies [--record DIR] supply:N:LOAD|other:N... -- COMMAND...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string record_folder;
  std::vector<Device> devices;
  kolvane::testing::EmulatedHidrawBus bus;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    const std::string arg = argv[i];
    if (arg == "--record" && i + 1 < argc) {
      record_folder = argv[++i];
      continue;
    }
    Device device;
    unsigned load = 0;
    std::string product;
    if (std::sscanf(arg.c_str(), "supply:%d:%u", &device.number, &load) == 2) {
      device.supply = std::make_unique<SimulatedSupply>(load);
      product = "KORV QTX: TORAN5200";
    } else if (std::sscanf(arg.c_str(), "other:%d", &device.number) == 1) {
      product = "USB Optical Mouse";
    } else {
      return Usage();
    }
    std::string error;
    device.fd = bus.Add(device.number, product, !device.supply, error);
    if (device.fd < 0) {
      std::fprintf(stderr, "emulated_supplies: %s\n", error.c_str());
      return 1;
    }
    if (!record_folder.empty()) {
      device.record = record_folder + "/hidraw" + std::to_string(device.number);
      std::ofstream(device.record, std::ios::trunc);
    }
    devices.push_back(std::move(device));
  }
  if (i + 1 >= argc) return Usage();

  std::atomic<bool> running{true};
  const std::string opened_marker = record_folder.empty() ? "" : record_folder + "/opened";
  if (!opened_marker.empty()) std::remove(opened_marker.c_str());
  std::thread supplies([&] { PlaySupplies(devices, bus, opened_marker, running); });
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
  supplies.join();
  if (child < 0) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
