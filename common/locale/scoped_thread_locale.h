#pragma once
// Holds one locale category for the calling thread for the life of the object,
// leaving the process locale (which GTK sets from the environment) alone.
#include <locale.h>

namespace kolvane {

class ScopedThreadLocale {
 public:
  ScopedThreadLocale(int category_mask, const char* name) {
    // newlocale takes over the base it is given only when it succeeds.
    const locale_t base = duplocale(LC_GLOBAL_LOCALE);
    if (!base) return;
    locale_ = newlocale(category_mask, name, base);
    if (!locale_) {
      freelocale(base);
      return;
    }
    previous_ = uselocale(locale_);
  }
  ~ScopedThreadLocale() {
    if (!locale_) return;
    uselocale(previous_);
    freelocale(locale_);
  }
  ScopedThreadLocale(const ScopedThreadLocale&) = delete;
  ScopedThreadLocale& operator=(const ScopedThreadLocale&) = delete;

 private:
  locale_t locale_ = static_cast<locale_t>(0);
  locale_t previous_ = static_cast<locale_t>(0);
};

}  // namespace kolvane
