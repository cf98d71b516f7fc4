#!/usr/bin/env bash
# ./build again does only what a change needs: with nothing changed it
# compresses, compiles and links nothing and the setup program keeps its time
# stamp; a changed payload file is compressed again, alone, and linked in; a
# file added to a folder row's folder is taken without the manifest changing;
# a changed setup icon is linked in.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
product=wrf-incremental
trap 'rm -rf "$work" "$repo/out/$product" "$repo/_build/products/$product"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

cp -r "$repo/tests/products/quirebox" "$work/$product"
manifest=$work/$product/product.toml
# With an icon of the vendor's, which a step below changes.
cp "$repo/tests/products/markbox/markbox.ico" "$work/$product/vendor.ico"
sed -i 's/^obsolete_files = \[\]$/&\nsetup_icon = "vendor.ico"/' "$manifest"
grep -q '^setup_icon = "vendor.ico"$' "$manifest" || fail "no setup_icon added to the manifest"
tree=$repo/_build/products/$product/i686
rm -rf "$tree"

# Runs ./build, its output in $work/log.
build() {
    "$repo/build" "$manifest" > "$work/log" 2>&1 || { cat "$work/log"; fail "./build: $1"; }
}
# Prints the modification times of the programs, objects, libraries and
# generated files of the product's build.
stamps() {
    find "$tree" -type f \( -name '*.exe' -o -name '*.obj' -o -name '*.res' -o -name '*.a' \
        -o -path '*/generated/*' \) ! -name '*.new' -printf '%T@ %P\n' | sort -k2
}

build "first"
grep -q "^compressing 7 files " "$work/log" || { cat "$work/log"; fail "no progress line for the payload"; }
grep -q "^compressed 7 files: .* 7 written" "$work/log" || { cat "$work/log"; fail "no closing progress line"; }
stamps > "$work/first"

build "nothing changed"
stamps > "$work/second"
diff "$work/first" "$work/second" > "$work/diff" || { cat "$work/diff"; fail "a build with nothing changed wrote files"; }
! grep -qE "^(compressing|compressed|linking)" "$work/log" || { cat "$work/log"; fail "a build with nothing changed did work"; }

# One payload file changed: it alone is compressed again.
echo "A second line." >> "$work/$product/manual/index.htm"
build "one file changed"
grep -q "^compressing 1 files .*, 6 up to date" "$work/log" || { cat "$work/log"; fail "not only the changed file compressed"; }
grep -q "1 written" "$work/log" || { cat "$work/log"; fail "the changed file's resource not written"; }
grep -q "^linking Setup.exe" "$work/log" || { cat "$work/log"; fail "the setup program not linked again"; }
cmp -s "$repo/out/$product/Setup.exe" "$tree/Setup.exe" || fail "out/ does not hold the new setup program"

# A new file in a folder row's folder, the manifest untouched.
echo "[south]" > "$work/$product/data/maps/south.map"
build "a file added"
# The list of what to compress changed (the rows after it take other ids), so
# every file is compressed again; only the resources whose bytes change are written.
grep -q "^compressed 8 files: .* [1-7] written" "$work/log" || { cat "$work/log"; fail "the added file not compressed"; }
grep -q '"maps\\\\south.map' "$tree/generated/Setup/setup_description.cpp" ||
    fail "the added file is not in the description"

# The vendor's icon changed, the manifest untouched: nothing is compressed,
# the setup program is linked again and carries the new icon.
before=$(sha256sum < "$tree/Setup.exe")
cp "$repo/resources/setup.ico" "$work/$product/vendor.ico"
build "the icon changed"
! grep -qE "^(compressing|compressed)" "$work/log" || { cat "$work/log"; fail "an icon change compressed the payload"; }
grep -q "^linking Setup.exe" "$work/log" || { cat "$work/log"; fail "the setup program not linked again"; }
cmp -s "$repo/resources/setup.ico" "$tree/generated/Setup/product.ico" || fail "the new icon was not taken"
[ "$(sha256sum < "$tree/Setup.exe")" != "$before" ] || fail "the setup program did not change"
echo "./build again does only what changed"
