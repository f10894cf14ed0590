#!/bin/sh
# Release signing for the tool's self-update.
#
#   sign_release.sh keygen <private.pem>
#       makes an Ed25519 key pair; prints the public key as the base64 line
#       that the build setting LMQ_UPDATE_PUBLIC_KEY (cmake
#       -DLMQ_UPDATE_PUBLIC_KEY=...) or the override file's UPDATE_PUBLIC_KEY
#       takes. Keep the private key off the repository and off the update
#       server.
#   sign_release.sh pubkey <private.pem>
#       prints that line again.
#   sign_release.sh sign <private.pem> <file>
#       writes <file>.sig: the Ed25519 signature (64 raw bytes) of the
#       file's SHA-256 digest. Publish it beside the file, at the file's
#       address with ".sig" appended.
set -eu

die() { echo "$*" >&2; exit 1; }

pubkey() {
    # The DER form of an Ed25519 public key ends in its 32 raw bytes.
    openssl pkey -in "$1" -pubout -outform DER | tail -c 32 | base64
}

cmd=${1:-}
case "$cmd" in
keygen)
    [ $# -eq 2 ] || die "usage: $0 keygen <private.pem>"
    [ ! -e "$2" ] || die "$2 exists; not overwritten"
    (umask 077 && openssl genpkey -algorithm ed25519 -out "$2")
    pubkey "$2"
    ;;
pubkey)
    [ $# -eq 2 ] || die "usage: $0 pubkey <private.pem>"
    pubkey "$2"
    ;;
sign)
    [ $# -eq 3 ] || die "usage: $0 sign <private.pem> <file>"
    digest=$(mktemp)
    trap 'rm -f "$digest"' EXIT
    openssl dgst -sha256 -binary "$3" >"$digest"
    openssl pkeyutl -sign -inkey "$2" -rawin -in "$digest" -out "$3.sig"
    [ "$(wc -c <"$3.sig")" -eq 64 ] || die "signature has the wrong size"
    ;;
*)
    die "usage: $0 keygen|pubkey|sign ..."
    ;;
esac
