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
  // understood, the trips the last run left latched, and why the protection
  // file cannot be read (empty when it can, or is not there).
  struct AtStart {
    ProtectionFileReading reading;
    std::optional<TripRecord> trips[2];
    wxString unreadable;
  };

  ProtectionFiles(IOFile& io, const DataPaths& paths) : io_(io), paths_(paths) {}

  // A missing protection file protects nothing beyond the supply's limit;
  // one that is there but cannot be read protects as none does and is
  // Unreadable, so that no Go and no Set is taken; a trips file that is
  // there but cannot be read latches both outputs: a fault never lets an
  // output go on that a file would have kept off.
  AtStart ReadAtStart();
  // The protection file again, once read at start: what it says now when
  // its bytes changed, and two reads a tick apart agree (a script caught
  // writing it, "trip_mA = 1" of "trip_mA = 10", is not taken). A file gone
  // leaves the protection as it was, unsaid: it was said at start, and
  // would otherwise be said twice a second. A file there that cannot be
  // read leaves it as it was too, and is Unreadable from this read on.
  std::optional<ProtectionFileReading> ReadIfChanged();
  // The dialog's settings, written whole; in force once written (true).
  bool Write(const ProtectionSettings& settings);
  // Why the protection file, which is there, cannot be read, as the user is
  // told it ("/KORV/Kolvane/Protection.txt cannot be read (not a regular
  // file)"); empty while it is read whole or is not there. Set by the first
  // read that fails; cleared once a read is whole and what it says is in
  // force (a file read whole but changed, only when the next read agrees),
  // or the file is gone, or the dialog's settings were written. While it
  // is set, no Go and no Set may be taken: the protection is not known.
  const wxString& Unreadable() const { return unreadable_; }
  // The trips latched now, written whole; false when they could not be.
  bool KeepTrips(const std::optional<TripRecord> (&trips)[2]);

 private:
  IOFile& io_;
  const DataPaths& paths_;
  bool read_at_start_ = false;
  std::string bytes_;      // as last taken up
  std::string candidate_;  // as last read, taken up when read again the same
  ProtectionSettings in_force_;
  wxString unreadable_;
  // The protection file's bytes; nothing when it is not there (`missing`)
  // or cannot be read, and then unreadable_ says why.
  std::optional<std::string> ReadProtectionFile(bool& missing);
};

}  // namespace kolvane
