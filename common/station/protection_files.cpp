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

}  // namespace

ProtectionFiles::AtStart ProtectionFiles::ReadAtStart() {
  AtStart start;
  bytes_ = candidate_ = io_.ReadSmallFile(paths_.ProtectionFile(), kProtectionFileMost).value_or("");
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
  {
    wxLogNull quiet;  // this thread's log alone
    bytes = io_.ReadSmallFile(paths_.ProtectionFile(), kProtectionFileMost);
  }
  if (!bytes) return std::nullopt;
  if (*bytes == bytes_) {
    candidate_ = bytes_;  // back as it was: a change must be read twice again
    return std::nullopt;
  }
  if (*bytes != candidate_) {
    candidate_ = *bytes;
    return std::nullopt;
  }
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
  return true;
}

bool ProtectionFiles::KeepTrips(const std::optional<TripRecord> (&trips)[2]) {
  return io_.ReplaceFile(paths_.TripsFile(), FormatTripsFile(trips));
}

}  // namespace kolvane
