#include "outside_program.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

namespace kolvane {

const char kOpenerProgram[] = "xdg-open";

bool StartDetached(const std::vector<wxString>& argv) {
  if (argv.empty()) return false;
  std::vector<const wxChar*> args;
  for (const wxString& a : argv) args.push_back(a.wc_str());
  args.push_back(nullptr);
  if (wxExecute(args.data(), wxEXEC_ASYNC) != 0) return true;
  wxLogError(_("Could not start \"%s\"."), argv[0]);
  return false;
}

}  // namespace kolvane
