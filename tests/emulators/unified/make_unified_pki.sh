#!/usr/bin/env bash
# Makes the test identities of the unified protocol's device-certificate authentication with the
# openssl command line: an authority with P-256 certificates for a client device and a Base Unit
# (which also serves TLS on localhost), a foreign authority with its own Base Unit, and the Buttons'
# pairing key and session secret. With a CA folder (ca.pem, ca.key), the authority is that one, so
# the identities chain to the CA compiled into the program. Usage: make_unified_pki.sh <output folder>
# [CA folder]
set -euo pipefail
out=${1:?output folder}
ca_folder=${2:-}
if [[ -n "$ca_folder" ]]; then
    ca_folder=$(cd "$ca_folder" && pwd)
fi
rm -rf "$out"
mkdir -p "$out"
chmod 700 "$out"
cd "$out"

key() { openssl ecparam -name prime256v1 -genkey -noout -out "$1" 2>/dev/null; }

authority() { # name
    key "$1.key"
    openssl req -new -x509 -key "$1.key" -out "$1.pem" -days 3650 -sha256 -subj "/CN=$1" \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
}

leaf() { # name authority
    key "$1.key"
    openssl req -new -key "$1.key" -out "$1.csr" -subj "/CN=localhost"
    printf 'basicConstraints=CA:FALSE\nsubjectAltName=DNS:localhost,IP:127.0.0.1\n' > "$1.ext"
    openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial -out "$1.pem" \
        -days 3650 -sha256 -extfile "$1.ext" 2>/dev/null
    rm -f "$1.csr" "$1.ext"
}

if [[ -n "$ca_folder" ]]; then
    cp "$ca_folder/ca.pem" "$ca_folder/ca.key" .
else
    authority ca
fi
authority foreign_ca
leaf device ca
leaf baseunit ca
leaf other_device ca
leaf foreign_baseunit foreign_ca
openssl rand 32 > pairing.key
openssl rand 32 > other_pairing.key
openssl rand 32 > session.secret
chmod 600 ./*
