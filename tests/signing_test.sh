#!/usr/bin/env bash
# Code signing with a throwaway self-signed certificate: the sample product
# with a [signing] table in its manifest, and a second product signed through
# the environment. Both programs must verify, the uninstaller packed inside
# the setup program must be the signed one, and a build without a
# certificate must sign nothing.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work" "$repo/out/fernsigned"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
command -v osslsigncode >/dev/null || fail "osslsigncode is missing (scripts/deps.sh installs it)"

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Wrenfield Test Signing" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null ||
    fail "openssl made no certificate"

verify() {
    osslsigncode verify -CAfile "$work/cert.pem" -in "$1" > "$work/verify.log" 2>&1 ||
        { cat "$work/verify.log"; fail "$1 does not verify"; }
    grep -q "Wrenfield Test Signing" "$work/verify.log" || fail "$1 is not signed by the test certificate"
}
unsigned() {
    ! osslsigncode extract-signature -in "$1" -out "$work/signature.der" >/dev/null 2>&1 ||
        fail "$1 is signed"
    rm -f "$work/signature.der"
}
build() {
    "$repo/build" "$@" > "$work/build.log" 2>&1 || { cat "$work/build.log"; fail "./build $*"; }
}

# The sample, its manifest naming the certificate and key.
product=$work/fernsigned
cp -r "$repo/products/fernwickhold" "$product"
mkdir "$product/keys"
cp "$work/cert.pem" "$work/key.pem" "$product/keys/"
printf '\n[signing]\ncertificate = "keys/cert.pem"\nkey = "keys/key.pem"\n' >> "$product/product.toml"
build "$product/product.toml"
built=$repo/_build/products/fernsigned/i686
verify "$repo/out/fernsigned/Setup.exe"
verify "$built/Uninst.exe"
"$repo/_build/host/bin/szdd" expand "$built/generated/Setup/292.szdd" "$work/packed.exe" >/dev/null ||
    fail "cannot expand the packed uninstaller"
cmp "$built/Uninst.exe" "$work/packed.exe" || fail "the packed uninstaller is not the signed one"
# The product signed a copy: the uninstaller that every product takes is not.
unsigned "$repo/_build/runtime/i686/Uninst.exe"

# A second product, signed through the environment, then built without it.
WRENFIELD_SIGN_CERTIFICATE=$work/cert.pem WRENFIELD_SIGN_KEY=$work/key.pem \
    build "$repo/tests/products/tinkerbox/product.toml"
verify "$repo/out/tinkerbox/Setup.exe"
verify "$repo/_build/products/tinkerbox/i686/Uninst.exe"
build "$repo/tests/products/tinkerbox/product.toml"
unsigned "$repo/out/tinkerbox/Setup.exe"
unsigned "$repo/_build/products/tinkerbox/i686/Uninst.exe"
echo "signed builds verify; unsigned builds carry no signature"
