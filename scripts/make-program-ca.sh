#!/usr/bin/env bash
# Makes the certificate authority of the unified protocol that the program compiles in as
# ":/caCertificate": a P-256 key and a self-signed CA certificate, once per build tree. The key stays
# in the folder (owner-only) for the test PKI to issue the Base Unit's and the devices' certificates;
# only the certificate enters the program. Usage: make-program-ca.sh <folder>
set -euo pipefail
out=${1:?folder}
if [[ -s "$out/ca.pem" && -s "$out/ca.key" ]]; then
    exit 0
fi
umask 077
mkdir -p "$out"
chmod 700 "$out"
tmp=$(mktemp -d "$out/.make.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
openssl ecparam -name prime256v1 -genkey -noout -out "$tmp/ca.key" 2>/dev/null
openssl req -new -x509 -key "$tmp/ca.key" -out "$tmp/ca.pem" -days 3650 -sha256 \
    -subj "/CN=Lumicaster unified protocol CA" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
chmod 600 "$tmp/ca.key"
chmod 644 "$tmp/ca.pem"
mv "$tmp/ca.key" "$out/ca.key"
mv "$tmp/ca.pem" "$out/ca.pem"
