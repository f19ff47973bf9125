#pragma once
// A file replaced whole (IOFile::ReplaceFile) on a thread of its own, left
// to end by itself: for a window that has no files' thread, and must not
// wait on a share that stalls. Failures reach the user through wx's log, as
// ReplaceFile reports them.
#include <functional>
#include <memory>
#include <string>

#include "io_file.h"

namespace kolvane {

// Makes the bytes with `make` and writes them to `path`, on a new thread;
// `files` is kept alive until then. False when no thread could be had.
bool ReplaceFileAside(std::shared_ptr<IOFile> files, FixedPath path, std::function<std::string()> make);

}  // namespace kolvane
