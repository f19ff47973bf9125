#!/usr/bin/env bash
# Runs COMMAND (a Windows test under wine) with a real Mosquitto broker
# beside it on this machine: TLS with certificates made now, users bench1
# and lab with passwords, an access list, on a free port of 127.0.0.1. The
# test is told where through its environment:
#   KOLVANE_TEST_BROKER_PORT   the port
#   KOLVANE_TEST_BROKER_DIR    the folder of the certificates, as Windows
#                              sees it (Z:\...): ca.crt, other-ca.crt
# The broker is stopped when COMMAND ends; COMMAND's exit status is this
# script's.
# Usage: broker_beside.sh COMMAND...
set -u
here=$(cd "$(dirname "$0")" && pwd)
folder=$(mktemp -d)
broker=
cleanup() {
  [ -n "$broker" ] && kill "$broker" 2>/dev/null && wait "$broker" 2>/dev/null
  rm -rf "$folder"
}
trap cleanup EXIT
bash "$here/../support/make_test_certificates.sh" "$folder" || exit 1
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
: > "$folder/passwords"
mosquitto_passwd -b "$folder/passwords" bench1 bench1-secret
mosquitto_passwd -b "$folder/passwords" lab lab-secret
printf 'user bench1\ntopic readwrite kolvane/bench1/#\nuser lab\ntopic write kolvane/+/command\ntopic read kolvane/#\n' \
  > "$folder/acl"
cat > "$folder/mosquitto.conf" <<CONF
per_listener_settings false
allow_anonymous false
persistence false
user $(id -un)
log_dest file $folder/broker.log
listener $port 127.0.0.1
cafile $folder/ca.crt
certfile $folder/server.crt
keyfile $folder/server.key
password_file $folder/passwords
acl_file $folder/acl
CONF
mosquitto -c "$folder/mosquitto.conf" &
broker=$!
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
export KOLVANE_TEST_BROKER_PORT=$port
export KOLVANE_TEST_BROKER_DIR="Z:${folder//\//\\}"
"$@"
status=$?
[ "$status" -eq 0 ] || { echo "-- the broker's log:"; cat "$folder/broker.log"; }
exit "$status"
