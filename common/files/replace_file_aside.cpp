/*
 * Hands the work to a detached thread, which makes the bytes itself; true means only that the
 * thread started, not that the file was replaced.
 */
#include "replace_file_aside.h"

#include <system_error>
#include <thread>
#include <utility>

namespace kolvane {

bool ReplaceFileAside(std::shared_ptr<IOFile> files, FixedPath path, std::function<std::string()> make) {
  try {
    std::thread([files = std::move(files), path = std::move(path), make = std::move(make)] {
      files->ReplaceFile(path, make());
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace kolvane
