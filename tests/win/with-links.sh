#!/bin/sh
# Lays out the link fixtures of link_test.cpp with Linux symbolic links, starts
# the race's watcher, runs the test program on them, and removes them again.
#   with-links.sh WINE-RUN TEST-PROGRAM SWAP-WATCHER
set -e
fixture=$(mktemp -d)
watcher=
cleanup() {
    if [ -n "$watcher" ]; then kill "$watcher" 2>/dev/null || true; fi
    rm -rf "$fixture"
}
trap cleanup EXIT

# One copy for each row of the link table.
for row in $(seq 1 16); do
    copy="$fixture/$row"
    mkdir -p "$copy/outside" "$copy/tree/sub"
    echo precious > "$copy/outside/precious.txt"
    echo a > "$copy/tree/a.txt"
    ln -s ../outside "$copy/tree/link"
    ln -s ../../outside "$copy/tree/sub/link"
    ln -s outside "$copy/toplink"
done

# The race: the first deletion in tree/a makes the watcher swap tree/zz, which
# the walk has listed but not yet entered, for a link to outside. The many
# files in a give the watcher time to finish before the walk gets to zz.
race="$fixture/race"
mkdir -p "$race/tree/a" "$race/tree/zz" "$race/outside" "$race/moved"
(cd "$race/tree/a" && seq -f f%04g 1 1000 | xargs touch)
echo keep > "$race/tree/zz/keep.txt"
echo canary > "$race/outside/canary.txt"
"$3" "$race/tree/a" "$race/tree/zz" "$race/moved/zz" "$race/outside" "$race/status" &
watcher=$!
tries=0
until [ -f "$race/status" ]; do
    tries=$((tries + 1))
    [ $tries -le 100 ] || { echo "the swap watcher did not start" >&2; exit 1; }
    sleep 0.1
done

WRENFIELD_LINK_FIXTURE="$fixture" "$1" "$2"
