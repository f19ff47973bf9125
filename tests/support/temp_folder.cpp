/*
 * Makes a uniquely named folder for a test, offers small file helpers, and deletes the tree on
 * destruction. The constructor either owns a folder it created itself or throws, so the
 * destructor's recursive delete does not hit a folder that was there before. The helpers are
 * static and take full paths, not names inside the folder.
 */
#include "temp_folder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace kolvane::testing {

TempFolder::TempFolder() {
  // A new name of our own: std::filesystem has no mkdtemp, and Windows no
  // mkdtemp at all; create_directory fails on a name that is taken.
  std::random_device seed;
  std::mt19937_64 random(seed());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / ("kolvane-test." + std::to_string(random() % 1000000000));
    std::error_code error;
    // False without an error when the name is already a folder, so a collision just draws another
    // number.
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate.generic_string();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempFolder::Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempFolder::Read(const std::string& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempFolder::Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

bool TempFolder::MakeFolder(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::create_directory(path, ignored);
}

}  // namespace kolvane::testing
