#pragma once
// While one of the programs runs it holds a named mutex, the running mark,
// so that the Windows installer and uninstaller can tell, and refuse to
// replace or remove programs that are in use. On Linux a package upgrade
// replaces a running program's file by a new one and the running program
// keeps its own, so nothing is held there (running_mark_posix.cpp).
namespace kolvane {

// Windows: opens the mark, or makes it, and keeps it until the process ends,
// however it ends (the system closes the handle). Every signed-in user's
// programs open the same mark; a failure is no reason not to run, and is
// ignored. POSIX: does nothing.
void HoldRunningMark();

}  // namespace kolvane
