#!/usr/bin/env bash
# What publishing costs a station as it really runs: the control panel's
# demo (its soak build, on a data folder of its own), both outputs on and
# read once a second, for SECONDS seconds with publishing off, then as long
# with publishing to a Mosquitto broker started here (TLS with certificates
# made now, a password, an access list; on 127.0.0.1). Prints the process's
# CPU time (utime+stime from /proc) per reading for each run and their
# ratio. Start-up is left out: the CPU time is taken from the first reading
# logged to the last.
#
# Usage: bash bench/publish_cost.sh BUILD_DIR   (targets: USBKolvaneSupply-demo-soak)
# Environment: SECONDS_EACH (120)
set -u
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${COST_INSIDE:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" env COST_INSIDE=1 NO_AT_BRIDGE=1 bash "$0" "$build"
fi
seconds=${SECONDS_EACH:-120}
soak_dir=$(sed -n 's/^KOLVANE_SOAK_DIR:INTERNAL=//p' "$build/CMakeCache.txt")
case $soak_dir in /tmp/kolvane-soak-?*) ;; *) echo "no soak data folder in $build" >&2; exit 2 ;; esac
data=$soak_dir/panel
scratch=$(mktemp -d)
broker_pid=
program_pid=
stop_all() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  [ -n "$broker_pid" ] && kill "$broker_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap stop_all EXIT

# The broker: TLS, one user, an access list.
bash "$here/../tests/support/make_test_certificates.sh" "$scratch"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
touch "$scratch/passwd" && mosquitto_passwd -b "$scratch/passwd" bench-3 bench-secret
printf 'user bench-3\ntopic readwrite kolvane/bench-3/#\n' > "$scratch/acl"
cat > "$scratch/mosquitto.conf" <<CONF
user $(id -un)
per_listener_settings false
allow_anonymous false
listener $port 127.0.0.1
cafile $scratch/ca.crt
certfile $scratch/server.crt
keyfile $scratch/server.key
password_file $scratch/passwd
acl_file $scratch/acl
CONF
# The station's password, where the program looks for it.
mkdir -m 700 -p "$scratch/config/kolvane"
printf 'bench-3@localhost:%s\t%s\n' "$port" "$(printf bench-secret | od -An -tx1 | tr -d ' \n')" \
  > "$scratch/config/kolvane/broker-passwords"
chmod 600 "$scratch/config/kolvane/broker-passwords"

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
lines() { [ -f "$data/Output/Output_1.txt" ] && wc -l < "$data/Output/Output_1.txt" || echo 0; }

# run off|on: one run; prints "readings cpu_seconds".
run() {
  rm -rf "$data"; mkdir -p "$data/Output"
  printf 'G 1500 1\r\n' > "$data/Settings_1.txt"
  printf 'G 0500 1\r\n' > "$data/Settings_2.txt"
  if [ "$1" = on ]; then
    printf 'publish = yes\r\nhost = localhost\r\nport = %s\r\nstation = bench-3\r\nca_file = %s\r\nuser = bench-3\r\n' \
      "$port" "$scratch/ca.crt" > "$data/Network.txt"
  fi
  XDG_CONFIG_HOME=$scratch/config "$build/bin/USBKolvaneSupply-demo-soak" > "$scratch/stderr-$1.txt" 2>&1 &
  program_pid=$!
  # From the first reading on.
  for _ in $(seq 100); do [ "$(lines)" -ge 1 ] && break; sleep 0.1; done
  local first_lines first_ticks
  first_lines=$(lines); first_ticks=$(cpu_ticks "$program_pid")
  sleep "$seconds"
  local last_lines last_ticks
  last_lines=$(lines); last_ticks=$(cpu_ticks "$program_pid")
  kill "$program_pid"; wait "$program_pid" 2>/dev/null; program_pid=
  local hz; hz=$(getconf CLK_TCK)
  echo "$(( (last_lines - first_lines) * 2 )) $(awk -v t=$((last_ticks - first_ticks)) -v hz="$hz" 'BEGIN { print t / hz }')"
}

mosquitto -c "$scratch/mosquitto.conf" > "$scratch/broker.log" 2>&1 &
broker_pid=$!
sleep 1
read -r off_readings off_cpu < <(run off)
read -r on_readings on_cpu < <(run on)
received=$(grep -c "Received PUBLISH" "$scratch/broker.log" || true)
awk -v r0="$off_readings" -v c0="$off_cpu" -v r1="$on_readings" -v c1="$on_cpu" 'BEGIN {
  printf "| publishing | readings | CPU s | CPU per reading |\n|---|---|---|---|\n"
  printf "| off | %d | %.2f | %.0f us |\n", r0, c0, c0 * 1e6 / r0
  printf "| on | %d | %.2f | %.0f us |\n", r1, c1, c1 * 1e6 / r1
  printf "ratio on/off: %.2fx\n", (c1 / r1) / (c0 / r0)
}'
