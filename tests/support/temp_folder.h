#pragma once
// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
#include <string>

namespace kolvane::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Whole-file helpers for fixtures.
  static void Write(const std::string& path, const std::string& bytes);
  static std::string Read(const std::string& path);
  static bool Exists(const std::string& path);
  // Makes one folder (not its parents); false when it could not.
  static bool MakeFolder(const std::string& path);

 private:
  std::string path_;
};

}  // namespace kolvane::testing
