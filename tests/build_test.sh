#!/usr/bin/env bash
# ./build for a product other than the sample, and for a manifest it must
# refuse: the first makes out/<product>/Setup.exe, a 32-bit GUI program; the
# second fails with the manifest's name and the reason, and makes nothing.
# Two new products built at once, while what they share must be built again,
# both build, and their trees compile nothing of what they share.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
fresh=(wrf-fresh-a wrf-fresh-b)
cleanup() {
    local p
    rm -rf "$work" "$repo/out/wrf-refused"
    for p in "${fresh[@]}"; do rm -rf "$repo/out/$p" "$repo/_build/products/$p"; done
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

"$repo/build" "$repo/tests/products/tinkerbox/product.toml" > "$work/log" 2>&1 ||
    { cat "$work/log"; fail "./build of tinkerbox"; }
grep -q "built out/tinkerbox/Setup.exe" "$work/log" || fail "no word of what was built"
setup=$repo/out/tinkerbox/Setup.exe
[ -f "$setup" ] || fail "no $setup"
# PE header: "PE\0\0", machine 0x14c (i386), subsystem 2 (GUI).
pe=$(od -An -tu4 -j60 -N4 "$setup" | tr -d ' ')
[ "$(od -An -c -j"$pe" -N2 "$setup" | tr -d ' ')" = "PE" ] || fail "not a PE file"
[ "$(od -An -tx2 -j$((pe + 4)) -N2 "$setup" | tr -d ' ')" = "014c" ] || fail "not i386"
[ "$(od -An -tu2 -j$((pe + 92)) -N2 "$setup" | tr -d ' ')" = "2" ] || fail "not a GUI program"

# A manifest that takes the uninstaller's resource id.
mkdir -p "$work/wrf-refused"
cp "$repo/tests/products/tinkerbox/"* "$work/wrf-refused/"
sed -i 's/^id = 501$/id = 292/' "$work/wrf-refused/product.toml"
if "$repo/build" "$work/wrf-refused/product.toml" > "$work/log" 2>&1; then
    fail "./build accepted resource id 292"
fi
grep -q "product.toml:.*292" "$work/log" || { cat "$work/log"; fail "the refusal names neither the file nor the id"; }
[ ! -e "$repo/out/wrf-refused" ] || fail "a refused manifest left output"
# A time stamp that no build has used: the shared uninstaller is linked again
# while both builds wait for it.
epoch=$(( $(date +%s) - 86400 ))
pids=()
for p in "${fresh[@]}"; do
    cp -r "$repo/tests/products/tinkerbox" "$work/$p"
    rm -rf "$repo/_build/products/$p"
    SOURCE_DATE_EPOCH=$epoch "$repo/build" "$work/$p/product.toml" > "$work/$p.log" 2>&1 &
    pids+=($!)
done
for i in "${!fresh[@]}"; do
    wait "${pids[$i]}" || { cat "$work/${fresh[$i]}.log"; fail "./build of ${fresh[$i]} beside another"; }
done
runtime=$repo/_build/runtime/i686
a=$repo/_build/products/${fresh[0]}/i686 b=$repo/_build/products/${fresh[1]}/i686
for tree in "$a" "$b"; do
    cmp "$tree/Uninst.exe" "$runtime/Uninst.exe" || fail "$tree has another uninstaller than the runtime tree's"
    objects=$(find "$tree" -name '*.obj' ! -name setup_description.cpp.obj ! -name payload.res.obj)
    [ -z "$objects" ] || fail "a new product's tree compiled what it shares: $objects"
done
pe=$(od -An -tu4 -j60 -N4 "$runtime/Uninst.exe" | tr -d ' ')
[ "$(od -An -tu4 -j$((pe + 8)) -N4 "$runtime/Uninst.exe" | tr -d ' ')" = "$epoch" ] ||
    fail "the shared uninstaller was not linked again for SOURCE_DATE_EPOCH=$epoch"
cmp "$a/Setup.exe" "$b/Setup.exe" || fail "the same manifest built beside itself made other bytes"

# While another build holds the runtime tree (here this test, as a build
# linking against it would), a build that must change it waits, and changes
# nothing before: seen by the kernel's list of waiting locks, not by time.
lock=$repo/_build/runtime/i686.lock
inode=$(stat -c %i "$lock")
stamp_before=$(stat -c %Y "$runtime/Uninst.exe")
exec {held}>>"$lock"
flock -s "$held"
SOURCE_DATE_EPOCH=$((epoch + 1)) "$repo/build" "$work/${fresh[0]}/product.toml" > "$work/waiting.log" 2>&1 {held}>&- &
waiting=$!
for ((i = 0; i < 600; i++)); do
    grep -q -- "-> FLOCK .*:$inode " /proc/locks && break
    kill -0 "$waiting" 2>/dev/null || break
    sleep 0.1
done
grep -q -- "-> FLOCK .*:$inode " /proc/locks || { exec {held}>&-; wait "$waiting" || true; cat "$work/waiting.log";
    fail "a build changed the runtime tree without waiting for the build that holds it"; }
[ "$(stat -c %Y "$runtime/Uninst.exe")" = "$stamp_before" ] || fail "the waiting build linked the uninstaller"
exec {held}>&-
wait "$waiting" || { cat "$work/waiting.log"; fail "the build that waited"; }
pe=$(od -An -tu4 -j60 -N4 "$runtime/Uninst.exe" | tr -d ' ')
[ "$(od -An -tu4 -j$((pe + 8)) -N4 "$runtime/Uninst.exe" | tr -d ' ')" = $((epoch + 1)) ] ||
    fail "the build that waited did not link the uninstaller again"
echo "build works for another product and refuses a bad manifest; new products share what they can"
