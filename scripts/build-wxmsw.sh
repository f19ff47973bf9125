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

. "$(dirname "$0")/debian-source.sh"

ensure_debian_sources kolvane-wx-src.sources wxwidgets3.2
version=$(debian_source_version wxwidgets3.2)
[ -n "$version" ] || die "apt knows no source package wxwidgets3.2"
hash=$(printf '%s\n' "${flags[@]}" | sha256sum | cut -c1-12)
prefix=$cache_root/wxmsw-${version//[:~+]/_}-$hash
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$(fetch_debian_source wxwidgets3.2 "$version" "$work")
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
