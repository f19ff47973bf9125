#!/usr/bin/env bash
# Runs a command on a session bus of its own, with a runtime folder of its
# own: the accessibility bus puts its socket there, so tests running side by
# side never share (or remove) each other's.
# Usage: private_session.sh COMMAND [ARG...]
set -u
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
dbus-run-session -- "$@"
status=$?
rm -rf "$runtime"
exit $status
