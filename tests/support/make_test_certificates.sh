#!/usr/bin/env bash
# Makes, in folder $1, what the broker tests need, fresh for every run:
#   ca.crt/ca.key          a certificate authority of the test's own
#   server.crt/server.key  the broker's certificate, signed by it, for
#                          localhost and 127.0.0.1
#   client.crt/client.key  a client certificate signed by it (CN bench-cert)
#   other-ca.crt           another authority, which signed none of them
# EC keys: quick to make. Valid for two days.
set -euo pipefail
cd "$1"
key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }
authority() {
  key "$1.key"
  openssl req -x509 -new -key "$1.key" -out "$1.crt" -days 2 -subj "/CN=$2" 2>/dev/null
}
signed() {
  key "$1.key"
  openssl req -new -key "$1.key" -out "$1.csr" -subj "/CN=$2" 2>/dev/null
  printf '%s\n' "$3" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA ca.crt -CAkey ca.key -CAcreateserial -out "$1.crt" -days 2 \
    -extfile "$1.ext" 2>/dev/null
  rm -f "$1.csr" "$1.ext"
}
authority ca "Test lab authority"
authority other-ca "Another authority"
signed server localhost "subjectAltName=DNS:localhost,IP:127.0.0.1"
signed client bench-cert "extendedKeyUsage=clientAuth"
