#include "running_mark.h"

#include <windows.h>
#include <sddl.h>

namespace kolvane {

void HoldRunningMark() {
  // The mark's name is the installer's too (KOLVANE_RUNNING_MARK, from the
  // build). In the global namespace, so that programs in any session count.
  // Its access list lets every signed-in user wait on it (all a second
  // program or the installer asks for) and only the system and
  // administrators do more; the handle that makes it has every right.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100000;;;AU)",
                                                       SDDL_REVISION_1, &descriptor, nullptr);
  SECURITY_ATTRIBUTES attributes = {static_cast<DWORD>(sizeof attributes), descriptor, FALSE};
  // Kept open on purpose: it is the mark, until the process ends.
  CreateMutexExW(descriptor ? &attributes : nullptr, KOLVANE_RUNNING_MARK, 0, SYNCHRONIZE);
  if (descriptor) LocalFree(descriptor);
}

}  // namespace kolvane
