#!/usr/bin/env bash
# No shared file of the programs asks which platform it is built for: a
# preprocessor condition on a platform macro belongs only in a file the
# build picks for that platform, one whose name ends in _posix, _windows,
# _linux, _msw or _gtk before its extension.
# Usage: platform_conditions_test.sh SOURCE_ROOT
# First proves on a planted tree that such a condition is found, then looks
# at common/, panel/ and monitor/ under SOURCE_ROOT.
set -euo pipefail

macros='_WIN32|__WXMSW__|__WXGTK__|__linux__|__unix__|_MSC_VER|__MINGW32__'
condition="^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif|elifdef|elifndef)\\b.*\\b($macros)\\b"
platform_part='_(posix|windows|linux|msw|gtk)(\.[^/]*)?$'

# Prints file:line:text of each platform condition in a shared file under
# the folders given.
shared_conditions() {
  { grep -rnE "$condition" "$@" || true; } | while IFS= read -r hit; do
    file=${hit%%:*}
    [[ $(basename "$file") =~ $platform_part ]] || printf '%s\n' "$hit"
  done
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/common/x" "$scratch/panel"
printf '#pragma once\n#if defined(__linux__) && 1\n#endif\n' > "$scratch/common/x/shared.h"
printf '#include "a.h"\n  #  ifndef _MSC_VER\n#endif\n' > "$scratch/panel/frame.cpp"
printf '#ifdef _WIN32\n#endif\n' > "$scratch/common/x/calls_windows.cpp"
printf '#ifdef __WXGTK__\n#endif\n' > "$scratch/common/x/look_gtk.h"
printf '// _WIN32 in a comment\n#ifdef KOLVANE_WIN32_LIKE\n#endif\n' > "$scratch/common/x/other.cpp"
found=$(cd "$scratch" && shared_conditions common panel | cut -d: -f1,2 | sort)
expected=$'common/x/shared.h:2\npanel/frame.cpp:2'
if [[ $found != "$expected" ]]; then
  printf 'the check itself is broken; on the planted tree it found:\n%s\nexpected:\n%s\n' "$found" "$expected" >&2
  exit 2
fi

cd "$1"
found=$(shared_conditions common panel monitor)
if [[ -n $found ]]; then
  printf 'platform conditions in shared files (move them into a *_posix/*_windows/*_linux/*_msw/*_gtk file the build picks):\n%s\n' "$found" >&2
  exit 1
fi
