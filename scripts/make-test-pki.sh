#!/usr/bin/env bash
# Makes the test PKI with the openssl tool, into the folder given (replaced whole):
#   root.pem, root.key                   the trust anchor
#   client/, button/                     certificates the root issued
#   selfsigned/                          a Button certificate that signed itself
#   otherroot.pem, foreign/              a second root and a Button certificate it issued
# Each identity folder holds "certificate" and "privateKey" (PEM, no pass phrase) and public.pem.
# Keys are P-256; the session's own curve is chosen by the channel, not here.
set -euo pipefail
out=${1:?usage: make-test-pki.sh <folder>}
work=$(mktemp -d "${out%/}.tmp.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

newkey() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }

cat > leaf.ext <<'EXT'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyAgreement
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
EXT

makeroot() { # name subject
    newkey "$1.key"
    openssl req -new -x509 -key "$1.key" -out "$1.pem" -days 3650 -subj "$2" -sha256 \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
}

issue() { # folder subject root
    mkdir -p "$1"
    newkey "$1/privateKey"
    openssl req -new -key "$1/privateKey" -subj "$2" -out "$1/request.csr"
    openssl x509 -req -in "$1/request.csr" -CA "$3.pem" -CAkey "$3.key" -set_serial "0x$(openssl rand -hex 8)" \
        -days 3650 -sha256 -extfile leaf.ext -out "$1/certificate" 2>/dev/null
    rm "$1/request.csr"
    openssl pkey -in "$1/privateKey" -pubout -out "$1/public.pem"
}

makeroot root "/O=Lumicaster Test/CN=Test Root"
makeroot otherroot "/O=Elsewhere Test/CN=Other Root"
issue client "/O=Lumicaster Test/CN=Test Client" root
issue button "/O=Lumicaster Test/CN=Test Button" root
issue foreign "/O=Elsewhere Test/CN=Foreign Button" otherroot

mkdir -p selfsigned
newkey selfsigned/privateKey
openssl req -new -x509 -key selfsigned/privateKey -out selfsigned/certificate -days 3650 -sha256 \
    -subj "/O=Lumicaster Test/CN=Self-signed Button"
openssl pkey -in selfsigned/privateKey -pubout -out selfsigned/public.pem

rm leaf.ext otherroot.key
chmod -R go-rwx .
rm -rf "$out"
mv "$work" "$out"
trap - EXIT
echo "test PKI in $out"
