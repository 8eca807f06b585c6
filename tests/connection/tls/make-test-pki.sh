#!/usr/bin/env bash
# Makes a throw-away PKI for the TLS tests in the given folder: a test CA, a P-256 server key with a
# certificate signed by that CA, and a second, unrelated CA.
#   ca.pem, server.key, server.pem, other-ca.pem
set -euo pipefail
dir=$1
cd "$dir"
umask 077

make_ca() {
    openssl ecparam -name prime256v1 -genkey -noout -out "$1.key"
    openssl req -x509 -new -key "$1.key" -subj "/CN=$2" -days 2 -out "$1.pem" 2>/dev/null
}

make_ca ca "Lumicaster Test CA"
make_ca other-ca "Unrelated Test CA"
openssl ecparam -name prime256v1 -genkey -noout -out server.key
openssl req -new -key server.key -subj "/CN=Test Base Unit" -out server.csr 2>/dev/null
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -set_serial 2 -days 2 -out server.pem 2>/dev/null
rm -f server.csr
