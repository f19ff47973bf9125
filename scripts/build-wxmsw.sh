#!/usr/bin/env bash
# Builds wxWidgets 3.2 for 64-bit Windows (wxMSW, static, minimal) with
# mingw-w64 from Debian's source package, into a cache folder named after the
# source version and a hash of the configure flags. Does nothing when that
# folder is complete, so a kept machine pays once (about 22 minutes on two
# cores). Prints the folder on its last line.
# Usage: build-wxmsw.sh [CACHE_ROOT]     (as root; default /var/cache/kolvane)
set -euo pipefail
cache_root=${1:-/var/cache/kolvane}
host=x86_64-w64-mingw32

flags=(
  --host=$host --with-msw --disable-shared --enable-unicode
  --without-libpng --without-libjpeg --without-libtiff --without-expat --without-zlib
  --without-liblzma --without-libcurl --without-regex --without-opengl --without-nanosvg
  --disable-xrc --disable-html --disable-htmlhelp --disable-webview --disable-mediactrl
  --disable-stc --disable-richtext --disable-aui --disable-propgrid --disable-ribbon
  --disable-webrequest --disable-sockets --disable-protocols --disable-url --disable-fs_inet
  --disable-ipc --disable-debugreport --disable-sound --disable-svg --disable-secretstore
  --enable-uiactionsim --enable-accessibility
)

# Debian's source package, from the mirror and keyring of the machine's own
# apt sources.
ensure_source_entries() {
  local list=/etc/apt/sources.list.d/kolvane-wx-src.sources
  [ -f "$list" ] && return 0
  local uri keyring
  if compgen -G '/etc/apt/sources.list.d/*.sources' >/dev/null; then
    uri=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/*.sources)
    keyring=$(awk '/^Signed-By:/ { print $2; exit }' /etc/apt/sources.list.d/*.sources)
  else
    uri=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' /etc/apt/sources.list)
    keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  fi
  printf 'Types: deb-src\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: %s\n' \
    "$uri" "${keyring:-/usr/share/keyrings/debian-archive-keyring.gpg}" > "$list"
  apt-get update -q >/dev/null
}

ensure_source_entries
version=$(apt-cache showsrc wxwidgets3.2 | awk '/^Version:/ { print $2 }' | sort -V | tail -n 1)
hash=$(printf '%s\n' "${flags[@]}" | sha256sum | cut -c1-12)
prefix=$cache_root/wxmsw-${version//[:~+]/_}-$hash
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get source -q "wxwidgets3.2=$version" >/dev/null 2>&1)
src=$(find "$work" -maxdepth 1 -type d -name 'wxwidgets3.2-*' | head -n 1)
rm -rf "$prefix"
mkdir -p "$work/build"
(cd "$work/build" && "$src/configure" --prefix="$prefix" "${flags[@]}" >configure.log 2>&1) \
  || { tail -n 30 "$work/build/configure.log" >&2; exit 1; }
make -C "$work/build" -j"$(nproc)" >"$work/make.log" 2>&1 || { tail -n 30 "$work/make.log" >&2; exit 1; }
make -C "$work/build" install >/dev/null
touch "$prefix/.complete"
echo "$prefix"
