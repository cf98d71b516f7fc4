#!/usr/bin/env bash
# ./build again does only what a change needs: with nothing changed it
# compresses, compiles and links nothing and the setup program keeps its time
# stamp; a changed payload file is compressed again, alone, and linked in;
# files added to a folder row's folder are taken without the manifest
# changing, and compressed alone although the later rows' ids move; a file
# removed takes its packed file with it; a changed setup icon is linked in;
# and the result is the setup program that one build of the final product
# makes.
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
# generated files of the product's build and of the runtime tree it takes
# them from.
stamps() {
    find "$tree" "$repo/_build/runtime/i686" -type f \( -name '*.exe' -o -name '*.obj' -o -name '*.res' \
        -o -name '*.a' -o -path '*/generated/*' \) ! -name '*.new' -printf '%T@ %p\n' | sort -k2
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

# Files added in the middle of a folder row's folder, the manifest untouched:
# the rows after them take other resource ids, but the packed files are named
# by the installed names, so only the new files are compressed and written.
packed() { find "$tree/generated/Setup/payload" -type f -printf '%T@ %P\n' | sort -k2; }
packed > "$work/packed-before"
echo "[middle]" > "$work/$product/data/maps/middle.map"
echo "[south]" > "$work/$product/data/maps/south.map"
build "two files added"
grep -q "^compressing 2 files .*, 7 up to date" "$work/log" || { cat "$work/log"; fail "not only the added files compressed"; }
grep -q "^compressed 2 files: .* 2 written, 0 unchanged$" "$work/log" || { cat "$work/log"; fail "not only the added files written"; }
grep -q '"maps\\\\south.map' "$tree/generated/Setup/setup_description.cpp" ||
    fail "the added file is not in the description"
packed | grep -v -e 'middle\.map$' -e 'south\.map$' > "$work/packed-after"
diff "$work/packed-before" "$work/packed-after" > "$work/diff" || { cat "$work/diff"; fail "other packed files were written"; }

# A file removed: its packed file goes, nothing else is compressed.
rm "$work/$product/data/maps/middle.map"
build "a file removed"
grep -q "^compressed 0 files: .* 0 written, 0 unchanged, 1 removed$" "$work/log" ||
    { cat "$work/log"; fail "the removed file's packed file not removed, or others compressed"; }
[ ! -e "$tree/generated/Setup/payload/maps|middle.map" ] || fail "the removed file's packed file is left"

# The vendor's icon changed, the manifest untouched: nothing is compressed,
# the setup program is linked again and carries the new icon.
before=$(sha256sum < "$tree/Setup.exe")
cp "$repo/resources/setup.ico" "$work/$product/vendor.ico"
build "the icon changed"
! grep -qE "^(compressing|compressed)" "$work/log" || { cat "$work/log"; fail "an icon change compressed the payload"; }
grep -q "^linking Setup.exe" "$work/log" || { cat "$work/log"; fail "the setup program not linked again"; }
cmp -s "$repo/resources/setup.ico" "$tree/generated/Setup/product.ico" || fail "the new icon was not taken"
[ "$(sha256sum < "$tree/Setup.exe")" != "$before" ] || fail "the setup program did not change"

# What the builds above made step by step is what one build makes at once.
cp -r "$work/$product" "$work/$product-whole"
fresh=$product-whole
trap 'rm -rf "$work" "$repo/out/$product" "$repo/_build/products/$product" "$repo/out/$fresh" "$repo/_build/products/$fresh"' EXIT
"$repo/build" "$work/$fresh/product.toml" > "$work/log" 2>&1 || { cat "$work/log"; fail "./build of the copy"; }
cmp "$repo/out/$product/Setup.exe" "$repo/out/$fresh/Setup.exe" ||
    fail "the setup program built step by step differs from the one built at once"
echo "./build again does only what changed"
