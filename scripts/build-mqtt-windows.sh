#!/usr/bin/env bash
# Builds the MQTT client library for 64-bit Windows with mingw-w64 from
# Debian's source packages: OpenSSL (static libssl.a and libcrypto.a) and
# libmosquitto's client library (static, TLS against that OpenSSL, without
# its own thread: the caller's thread runs mosquitto_loop). Installs both
# into one cache folder named after the two source versions and a hash of the
# build flags, holding include/ and lib/. Does nothing when that folder is
# complete. Prints the folder on its last line.
# A fresh build, run under nice on two cores shared with other builds (load
# 5 to 7), took 9 to 12 minutes: sources 5 s, OpenSSL 6.5 to 9 min,
# libmosquitto about 2 min; 9.3 MB installed (libcrypto.a 6.3 MB).
# Usage: build-mqtt-windows.sh [CACHE_ROOT]   (as root; default /var/cache/kolvane)
# The folder is what windows/mqtt_windows.cmake takes as KOLVANE_MQTT_PREFIX.
set -euo pipefail
cache_root=${1:-/var/cache/kolvane}
host=x86_64-w64-mingw32
toolchain=$(cd "$(dirname "$0")/.." && pwd)/windows/toolchain-mingw-w64.cmake

# TLS 1.2/1.3 with certificate verification (and the OCSP calls libmosquitto
# makes) is all the client uses: no engines, no loadable providers (the
# default one is built in), no configuration file read on its own, no
# compression, no SSLv3 or DTLS, and none of the old or national ciphers and
# digests no TLS 1.2/1.3 suite needs. OpenSSL 3.0's Configure knows no
# no-docs; build_libs and install_dev build and install no documentation.
openssl_flags=(
  mingw64 --cross-compile-prefix=$host- --libdir=lib
  no-shared no-tests no-engine no-module no-legacy no-dso no-comp no-autoload-config
  no-ssl3 no-dtls no-srp no-ct no-gost no-cmp no-ts no-ocb no-scrypt no-siphash
  no-aria no-bf no-camellia no-cast no-idea no-md4 no-mdc2 no-rc2 no-rc4 no-rc5
  no-rmd160 no-seed no-sm2 no-sm3 no-sm4 no-whirlpool
)
# Where the library would look for openssl.cnf and a CA store, compiled in.
# The prefix's own path would mean \var\cache\... on the program's drive,
# which any user may create on Windows; this folder is writable by
# administrators only. The client names its CA file and reads nothing here.
# Configure takes only a Unix path for it, so make is given the value.
openssldir="C:/Program Files/Common Files/SSL"
mosquitto_flags=(
  -DCMAKE_BUILD_TYPE=Release
  -DWITH_STATIC_LIBRARIES=ON -DWITH_TLS=ON -DWITH_TLS_PSK=OFF -DWITH_THREADING=OFF
  -DWITH_SOCKS=OFF -DWITH_SRV=OFF -DWITH_CJSON=OFF -DWITH_BUNDLED_DEPS=ON
  -DWITH_BROKER=OFF -DWITH_CLIENTS=OFF -DWITH_APPS=OFF -DWITH_PLUGINS=OFF
  -DWITH_LIB_CPP=OFF -DDOCUMENTATION=OFF
)

die() { echo "build-mqtt-windows.sh: $*" >&2; exit 1; }

# Two builds of the same cache folder at once would clear and fill the same
# prefix: one waits for the other, and then finds the folder complete.
mkdir -p "$cache_root"
exec 9>"$cache_root/.mqtt-windows.lock"
flock 9

. "$(dirname "$0")/debian-source.sh"

# Runs a build step quietly into its log; on failure shows the log's end.
step() {
  local log=$1; shift
  "$@" >"$log" 2>&1 || { tail -n 30 "$log" >&2; die "failed: $*"; }
}

ensure_debian_sources kolvane-mqtt-src.sources openssl mosquitto
openssl_version=$(debian_source_version openssl)
mosquitto_version=$(debian_source_version mosquitto)
[ -n "$openssl_version" ] || die "apt knows no source package openssl"
[ -n "$mosquitto_version" ] || die "apt knows no source package mosquitto"
hash=$(printf '%s\n' "${openssl_flags[@]}" "$openssldir" "${mosquitto_flags[@]}" | sha256sum | cut -c1-12)
versions="openssl-${openssl_version//[:~+]/_}-mosquitto-${mosquitto_version//[:~+]/_}"
prefix=$cache_root/mqtt-$versions-$hash
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
openssl_src=$(fetch_debian_source openssl "$openssl_version" "$work")
mosquitto_src=$(fetch_debian_source mosquitto "$mosquitto_version" "$work")
# The folder is marked complete only after the whole install; anything less
# is cleared by the next run.
rm -rf "$prefix"

(cd "$openssl_src" && step "$work/openssl-configure.log" ./Configure "${openssl_flags[@]}" --prefix="$prefix")
step "$work/openssl-make.log" make -C "$openssl_src" -j"$(nproc)" build_libs OPENSSLDIR="$openssldir"
step "$work/openssl-install.log" make -C "$openssl_src" install_dev
# OpenSSL's .pc files and the empty bin/ of its install serve nothing here.
rm -rf "$prefix/lib/pkgconfig"
rmdir "$prefix/bin" 2>/dev/null || true

# Only the static library's target is built: 2.0.11's lists give no switch
# for the shared one. Its install rules expect both, so the two headers and
# the archive are copied by hand. OpenSSL is named, not searched for: the
# toolchain's find roots hold only the mingw sysroot, and CMake's FindOpenSSL
# takes a MinGW build's two libraries from SSL_EAY and LIB_EAY.
step "$work/mosquitto-configure.log" \
  cmake -S "$mosquitto_src" -B "$work/mosquitto-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  "${mosquitto_flags[@]}" -DOPENSSL_INCLUDE_DIR="$prefix/include" \
  -DSSL_EAY="$prefix/lib/libssl.a" -DLIB_EAY="$prefix/lib/libcrypto.a"
step "$work/mosquitto-make.log" \
  cmake --build "$work/mosquitto-build" -j"$(nproc)" --target libmosquitto_static
install -m 644 "$mosquitto_src/include/mosquitto.h" "$mosquitto_src/include/mqtt_protocol.h" "$prefix/include/"
install -m 644 "$work/mosquitto-build/lib/libmosquitto_static.a" "$prefix/lib/"
# Their licences go with the programs that link them.
install -d "$prefix/licenses/mosquitto" "$prefix/licenses/openssl"
install -m 644 "$mosquitto_src/LICENSE.txt" "$mosquitto_src/edl-v10" "$mosquitto_src/epl-v20" "$prefix/licenses/mosquitto/"
install -m 644 "$openssl_src/LICENSE.txt" "$prefix/licenses/openssl/"
touch "$prefix/.complete"
echo "$prefix"
