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

die() { echo "build-wxmsw.sh: $*" >&2; exit 1; }

# Two builds of the same cache folder at once would clear and fill the same
# prefix: one waits for the other, and then finds the folder complete.
mkdir -p "$cache_root"
exec 9>"$cache_root/.wxmsw.lock"
flock 9

# Debian's source package. Where no deb-src entry gives it, one is made from
# the machine's own entry for the Debian 12 archive (its main component, as
# apt itself lists it), and kept only if apt-get update passes with it.
source_version() {
  { apt-cache showsrc wxwidgets3.2 2>/dev/null || true; } | awk '/^Version:/ { print $2 }' | sort -V | tail -n 1
}
debian_archive_uri() {
  { apt-get indextargets --format '$(REPO_URI) $(ORIGIN) $(LABEL) $(CODENAME) $(COMPONENT) $(TARGET_OF)' \
      'Identifier: Packages' 2>/dev/null || true; } \
    | awk '$2 == "Debian" && $3 == "Debian" && $4 == "bookworm" && $5 == "main" && $6 == "deb" { print $1; exit }'
}
ensure_source_entries() {
  [ -n "$(source_version)" ] && return 0
  local list=/etc/apt/sources.list.d/kolvane-wx-src.sources uri
  rm -f "$list"
  uri=$(debian_archive_uri)
  if [ -z "$uri" ]; then
    apt-get update -q >/dev/null 2>&1 || true
    uri=$(debian_archive_uri)
  fi
  [ -n "$uri" ] || die "no apt source for the Debian 12 archive (bookworm, main) on this machine; add one and run again"
  printf 'Types: deb-src\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: %s\n' \
    "$uri" /usr/share/keyrings/debian-archive-keyring.gpg > "$list"
  if ! apt-get update -q >"$cache_root/apt-update.log" 2>&1; then
    rm -f "$list"
    apt-get update -q >/dev/null 2>&1 || true
    cat "$cache_root/apt-update.log" >&2
    die "apt-get update failed with the source entry for $uri (removed again)"
  fi
}

ensure_source_entries
version=$(source_version)
[ -n "$version" ] || die "apt knows no source package wxwidgets3.2"
hash=$(printf '%s\n' "${flags[@]}" | sha256sum | cut -c1-12)
prefix=$cache_root/wxmsw-${version//[:~+]/_}-$hash
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get source -q "wxwidgets3.2=$version" >"$work/source.log" 2>&1) \
  || { tail -n 20 "$work/source.log" >&2; die "apt-get source wxwidgets3.2=$version failed"; }
src=$(find "$work" -maxdepth 1 -type d -name 'wxwidgets3.2-*' | head -n 1)
[ -n "$src" ] || die "apt-get source gave no wxwidgets3.2 folder"
# The folder is marked complete only after the whole install; anything less
# is cleared by the next run.
rm -rf "$prefix"
mkdir -p "$work/build"
(cd "$work/build" && "$src/configure" --prefix="$prefix" "${flags[@]}" >configure.log 2>&1) \
  || { tail -n 30 "$work/build/configure.log" >&2; die "configure failed"; }
make -C "$work/build" -j"$(nproc)" >"$work/make.log" 2>&1 || { tail -n 30 "$work/make.log" >&2; die "make failed"; }
make -C "$work/build" install >"$work/install.log" 2>&1 || { tail -n 30 "$work/install.log" >&2; die "make install failed"; }
touch "$prefix/.complete"
echo "$prefix"
