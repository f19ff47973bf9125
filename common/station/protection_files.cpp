#include "protection_files.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <filesystem>
#include <system_error>

#include "trips_file.h"

namespace kolvane {
namespace {

// The protection and trips files are a few hundred bytes; anything larger
// is not theirs.
constexpr std::size_t kProtectionFileMost = 64 * 1024;

// Why the file at `fixed`, which is there, could not be read, in a few
// words for the status bar (the read's own words, with the system's error,
// go to the wx log at start). Only the words: that it could not be read is
// the read's to say, whatever is found here now.
wxString WhyNotRead(const FixedPath& fixed) {
  const std::filesystem::path path(fixed.native);
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    return _("not a regular file");
  }
  if (!error && std::filesystem::is_regular_file(status)) {
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > kProtectionFileMost) {
      return wxString::Format(_("larger than %lu bytes"), static_cast<unsigned long>(kProtectionFileMost));
    }
  }
  return _("the system could not read it");
}

}  // namespace

std::optional<std::string> ProtectionFiles::ReadProtectionFile(bool& missing) {
  const FixedPath& path = paths_.ProtectionFile();
  std::optional<std::string> bytes = io_.ReadSmallFile(path, kProtectionFileMost, missing);
  if (!bytes && !missing && unreadable_.empty()) {
    // Its name alone: the data folder is fixed, and the whole text has to
    // fit the status bar.
    unreadable_ = wxString::Format(_("%s cannot be read (%s)"), kProtectionFileName, WhyNotRead(path));
  }
  return bytes;
}

ProtectionFiles::AtStart ProtectionFiles::ReadAtStart() {
  AtStart start;
  // One that cannot be read protects as none does, and is Unreadable: no
  // Go and no Set until it is read whole.
  bool missing = false;
  bytes_ = candidate_ = ReadProtectionFile(missing).value_or("");
  start.unreadable = unreadable_;
  start.reading = ParseProtectionFile(bytes_, ProtectionSettings());
  in_force_ = start.reading.settings;
  const FixedPath& trips_path = paths_.TripsFile();
  const std::optional<std::string> trips = io_.ReadSmallFile(trips_path, kProtectionFileMost);
  std::error_code error;
  const bool there = std::filesystem::exists(std::filesystem::path(trips_path.native), error) || error;
  if (trips) {
    ParseTripsFile(*trips, start.trips);
  } else if (there) {
    for (std::optional<TripRecord>& trip : start.trips) trip = TripRecord();
    start.reading.problems.push_back(
        wxString::Format(_("%s could not be read: both outputs start tripped"), trips_path.text));
  }
  read_at_start_ = true;
  return start;
}

std::optional<ProtectionFileReading> ProtectionFiles::ReadIfChanged() {
  if (!read_at_start_) return std::nullopt;
  std::optional<std::string> bytes;
  bool missing = false;
  {
    wxLogNull quiet;  // this thread's log alone
    bytes = ReadProtectionFile(missing);
  }
  if (missing) {
    unreadable_.clear();  // gone: the protection stays as it was
    return std::nullopt;
  }
  if (!bytes) {
    candidate_ = bytes_;  // a change must be read whole twice after it
    return std::nullopt;
  }
  if (*bytes == bytes_) {
    candidate_ = bytes_;  // back as it was: a change must be read twice again
    unreadable_.clear();
    return std::nullopt;
  }
  if (*bytes != candidate_) {
    // Whole, but not in force yet: a refusal stands until it is.
    candidate_ = *bytes;
    return std::nullopt;
  }
  unreadable_.clear();
  bytes_ = *bytes;
  ProtectionFileReading reading = ParseProtectionFile(bytes_, in_force_);
  in_force_ = reading.settings;
  return reading;
}

bool ProtectionFiles::Write(const ProtectionSettings& settings) {
  const std::string bytes = FormatProtectionFile(settings);
  if (!io_.ReplaceFile(paths_.ProtectionFile(), bytes)) return false;
  bytes_ = candidate_ = bytes;
  in_force_ = settings;
  unreadable_.clear();  // what it holds now is in force
  return true;
}

bool ProtectionFiles::KeepTrips(const std::optional<TripRecord> (&trips)[2]) {
  return io_.ReplaceFile(paths_.TripsFile(), FormatTripsFile(trips));
}

}  // namespace kolvane
