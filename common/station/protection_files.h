#pragma once
// The protection file and the trips file as the files' thread reads and
// writes them: read once at start, the protection file read again on every
// settings tick and taken up when it changed, the dialog's settings and the
// trips latched written whole. Files' thread only: it holds no lock.
#include <wx/string.h>

#include <optional>
#include <string>

#include "data_paths.h"
#include "io_file.h"
#include "output_state.h"
#include "protection_file.h"

namespace kolvane {

class ProtectionFiles {
 public:
  // What start finds: the protection in force, what in the file was not
  // understood, and the trips the last run left latched.
  struct AtStart {
    ProtectionFileReading reading;
    std::optional<TripRecord> trips[2];
  };

  ProtectionFiles(IOFile& io, const DataPaths& paths) : io_(io), paths_(paths) {}

  // A missing protection file protects nothing beyond the supply's limit; a
  // trips file that is there but cannot be read latches both outputs: a
  // latch is never cleared by a fault.
  AtStart ReadAtStart();
  // The protection file again, once read at start: what it says now when
  // its bytes changed, and two reads a tick apart agree (a script caught
  // writing it, "trip_mA = 1" of "trip_mA = 10", is not taken). A file gone
  // or unreadable leaves the protection as it was, unsaid: it was said at
  // start, and would otherwise be said twice a second.
  std::optional<ProtectionFileReading> ReadIfChanged();
  // The dialog's settings, written whole; in force once written (true).
  bool Write(const ProtectionSettings& settings);
  // The trips latched now, written whole; false when they could not be.
  bool KeepTrips(const std::optional<TripRecord> (&trips)[2]);

 private:
  IOFile& io_;
  const DataPaths& paths_;
  bool read_at_start_ = false;
  std::string bytes_;      // as last taken up
  std::string candidate_;  // as last read, taken up when read again the same
  ProtectionSettings in_force_;
};

}  // namespace kolvane
