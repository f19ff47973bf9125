#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: once in a plain build
# and once under AddressSanitizer and UndefinedBehaviorSanitizer; then the
# Windows programs, cross-built, with their tests under wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
started=$SECONDS
for variant in plain sanitized; do
  if [ "$variant" = plain ]; then
    dir=build; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  else
    dir=build-asan; flags=(-DCMAKE_BUILD_TYPE=Debug -DKOLVANE_SANITIZE=ON)
  fi
  echo "== $variant build in $dir"
  cmake -S . -B "$dir" -DKOLVANE_WERROR=ON "${flags[@]}"
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure --no-tests=error -j"$jobs")
  echo "== $variant build and tests: $((SECONDS - started)) s"; started=$SECONDS
done

echo "== Windows build in build-windows, tests under wine"
bash scripts/build-windows.sh
(cd build-windows && ctest --output-on-failure --no-tests=error -j"$jobs")
echo "== Windows build and tests: $((SECONDS - started)) s"
