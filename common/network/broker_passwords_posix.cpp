// One file, "broker-passwords", in a folder only its owner may enter: one
// line per key, "key<TAB>password as hex" (hex so that any byte of a
// password keeps the line's form). The file is replaced whole (a temporary
// file of mode 0600, renamed over it), and read only when it is the
// user's own and no one else may read or write it.
//
// The panel, the monitor and the board each save from their own Network
// dialog, maybe at once: a save reads every entry, changes one and writes
// them all back, so two saves side by side would each write the file
// without the other's entry. A save therefore holds "broker-passwords.lock"
// (flock, the whole file; never removed, so every writer locks the same
// one) from before its read until after its rename, waits for it a bounded
// time and fails when it does not get it; its temporary file has a name of
// its own ("broker-passwords.new.<pid>.<count>"). Reading needs no lock: it
// sees the old file or the new one, whole.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/intl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <utility>

#include "broker_passwords.h"

namespace kolvane {
namespace {

constexpr const char* kFileName = "broker-passwords";
constexpr const char* kLockName = "broker-passwords.lock";
constexpr std::size_t kLargestFile = 1 << 20;

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

std::optional<std::string> FromHex(const std::string& hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int value = 0;
    for (std::size_t j = i; j < i + 2; ++j) {
      const char c = hex[j];
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + digit;
    }
    out += static_cast<char>(value);
  }
  return out;
}

void Tell(wxString* problem, const wxString& text) {
  if (problem) *problem = text;
}

// Whether the file or folder at `st` is the user's own and closed to others.
bool OwnAndPrivate(const struct stat& st) {
  return st.st_uid == geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

using Entries = std::map<std::string, std::string>;

// The file's entries; false when it exists but may not be trusted or read.
bool ReadEntries(const std::string& path, Entries& entries, wxString* problem) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    Tell(problem, wxString::Format(_("Could not read %s"), wxString::FromUTF8(path)));
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !OwnAndPrivate(st) ||
      static_cast<std::size_t>(st.st_size) > kLargestFile) {
    close(fd);
    Tell(problem, wxString::Format(_("%s is not used: others could read it (it must be yours, mode 0600)"),
                                   wxString::FromUTF8(path)));
    return false;
  }
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(fd, &bytes[got], bytes.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  bytes.resize(got);
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) {
      if (std::optional<std::string> password = FromHex(line.substr(tab + 1))) {
        entries[line.substr(0, tab)] = std::move(*password);
      }
    }
    start = end + 1;
  }
  return true;
}

// The folder, made private when it is missing; false when it is someone
// else's or open to others.
bool PrivateFolder(const std::string& folder, wxString* problem) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    // A parent may be missing (~/.config on a fresh account).
    const std::size_t slash = folder.find_last_of('/');
    if (errno != ENOENT || slash == std::string::npos || slash == 0 ||
        mkdir(folder.substr(0, slash).c_str(), 0700) != 0 || mkdir(folder.c_str(), 0700) != 0) {
      Tell(problem, wxString::Format(_("Could not make the folder %s"), wxString::FromUTF8(folder)));
      return false;
    }
  }
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !OwnAndPrivate(st)) {
    Tell(problem, wxString::Format(_("%s is not used: others could enter it (it must be yours, mode 0700)"),
                                   wxString::FromUTF8(folder)));
    return false;
  }
  return true;
}

// The store's lock, held from a successful Take until the object goes
// (closing the file lets the lock go, also when a save ends early).
class SaveLock {
 public:
  SaveLock() = default;
  ~SaveLock() {
    if (fd_ >= 0) close(fd_);
  }
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

  // Opens the lock file (the user's own and private, like the store) and
  // locks it, trying again for at most `wait` while another save holds it.
  bool Take(const std::string& path, std::chrono::milliseconds wait, wxString* problem) {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      Tell(problem, wxString::Format(_("Could not keep the password: could not open %s"), wxString::FromUTF8(path)));
      return false;
    }
    struct stat st {};
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || !OwnAndPrivate(st)) {
      Tell(problem, wxString::Format(_("%s is not used: others could read it (it must be yours, mode 0600)"),
                                     wxString::FromUTF8(path)));
      return false;
    }
    // No timed flock exists: try without blocking, pausing 1 ms doubling to
    // 16 ms, until the bound has passed.
    const auto until = std::chrono::steady_clock::now() + wait;
    std::chrono::milliseconds pause(1);
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) {
        Tell(problem, wxString::Format(_("Could not keep the password: could not lock %s"), wxString::FromUTF8(path)));
        return false;
      }
      const auto now = std::chrono::steady_clock::now();
      if (now >= until) {
        Tell(problem, wxString::Format(_("Could not keep the password: another program held %s for too long"),
                                       wxString::FromUTF8(path)));
        return false;
      }
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, until - now));
      pause = std::min(pause * 2, std::chrono::milliseconds(16));
    }
    return true;
  }

 private:
  int fd_ = -1;
};

// A temporary file's name no other save uses at the same time: this
// process's number and its own count of saves.
std::string TemporaryName(const std::string& path) {
  static std::atomic<unsigned> saves{0};
  return path + ".new." + std::to_string(getpid()) + "." + std::to_string(saves++);
}

}  // namespace

std::optional<std::string> BrokerPasswords::Read(const std::string& key, wxString* problem) const {
  struct stat st {};
  if (lstat(folder_.c_str(), &st) != 0) return std::nullopt;  // nothing kept yet
  if (!S_ISDIR(st.st_mode) || !OwnAndPrivate(st)) {
    Tell(problem, wxString::Format(_("%s is not used: others could enter it (it must be yours, mode 0700)"),
                                   wxString::FromUTF8(folder_)));
    return std::nullopt;
  }
  Entries entries;
  if (!ReadEntries(folder_ + "/" + kFileName, entries, problem)) return std::nullopt;
  const auto found = entries.find(key);
  if (found == entries.end()) return std::nullopt;
  return found->second;
}

bool BrokerPasswords::Write(const std::string& key, const std::string& password, wxString* problem) const {
  if (key.find_first_of("\t\n") != std::string::npos) {
    Tell(problem, _("A user name or host with a tab or a line end cannot have a password kept"));
    return false;
  }
  if (!PrivateFolder(folder_, problem)) return false;
  SaveLock lock;
  if (!lock.Take(folder_ + "/" + kLockName, save_wait_, problem)) return false;
  const std::string path = folder_ + "/" + kFileName;
  Entries entries;
  if (!ReadEntries(path, entries, problem)) return false;
  if (password.empty()) {
    entries.erase(key);
  } else {
    entries[key] = password;
  }
  std::string bytes;
  for (const auto& entry : entries) bytes += entry.first + "\t" + Hex(entry.second) + "\n";
  const std::string temporary = TemporaryName(path);
  // Only a save of an ended process that had this number can have left
  // this name behind.
  unlink(temporary.c_str());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool written = fd >= 0 && fchmod(fd, 0600) == 0;
  for (std::size_t put = 0; written && put < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + put, bytes.size() - put);
    written = n > 0;
    if (written) put += static_cast<std::size_t>(n);
  }
  written = written && fsync(fd) == 0;
  if (fd >= 0) written = close(fd) == 0 && written;
  written = written && rename(temporary.c_str(), path.c_str()) == 0;
  if (!written) {
    unlink(temporary.c_str());
    Tell(problem, wxString::Format(_("Could not keep the password in %s"), wxString::FromUTF8(path)));
  }
  return written;
}

std::string UserPasswordsFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/kolvane";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config/kolvane";
  return std::string();
}

}  // namespace kolvane
