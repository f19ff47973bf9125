# Debian 12's source packages for the cross builds of the Windows
# libraries (sourced by build-wxmsw.sh and build-mqtt-windows.sh, which give
# die and cache_root).

# The newest version of a source package apt knows, or nothing.
debian_source_version() {
  { apt-cache showsrc "$1" 2>/dev/null || true; } | awk '/^Version:/ { print $2 }' | sort -V | tail -n 1
}
debian_archive_uri() {
  { apt-get indextargets --format '$(REPO_URI) $(ORIGIN) $(LABEL) $(CODENAME) $(COMPONENT) $(TARGET_OF)' \
      'Identifier: Packages' 2>/dev/null || true; } \
    | awk '$2 == "Debian" && $3 == "Debian" && $4 == "bookworm" && $5 == "main" && $6 == "deb" { print $1; exit }'
}
# ensure_debian_sources LIST PACKAGE...: where apt knows no source for one
# of the packages, a deb-src entry (the file LIST under sources.list.d) is
# made from the machine's own entry for the Debian 12 archive (its main
# component, as apt itself lists it), and kept only if apt-get update passes
# with it.
ensure_debian_sources() {
  local list=/etc/apt/sources.list.d/$1 package uri missing=
  shift
  for package in "$@"; do
    [ -n "$(debian_source_version "$package")" ] || missing=yes
  done
  [ -n "$missing" ] || return 0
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
# fetch_debian_source PACKAGE VERSION WORK: unpacks the source package into
# the folder WORK and prints the unpacked tree's path.
fetch_debian_source() {
  local package=$1 version=$2 work=$3 folder
  (cd "$work" && apt-get source -q "$package=$version" >"$work/$package-source.log" 2>&1) \
    || { tail -n 20 "$work/$package-source.log" >&2; die "apt-get source $package=$version failed"; }
  folder=$(find "$work" -maxdepth 1 -type d -name "$package-*" | head -n 1)
  [ -n "$folder" ] || die "apt-get source gave no $package folder"
  echo "$folder"
}
