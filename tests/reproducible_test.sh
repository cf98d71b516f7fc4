#!/usr/bin/env bash
# Two builds of the sample, from two copies of this tree in different folders,
# at different times and in different time zones, make the same bytes: the
# same Setup.exe and Uninst.exe, whose sums ./build prints, stamped with the
# date of the commit (or SOURCE_DATE_EPOCH) and free of the folders they were
# built in.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# A clone, with the working tree's files over it: what is being tested may
# not be committed yet.
copy() {
    git clone --quiet "$repo" "$1"
    (cd "$repo" && git ls-files -z -co --exclude-standard | tar --null -T - -cf -) | tar -C "$1" -xf -
}
first=$work/a/wrenfield
second=$work/second/copy/in/a/deeper/folder/wrenfield
copy "$first"
copy "$second"

unset SOURCE_DATE_EPOCH
(cd "$first" && TZ=America/New_York ./build) > "$work/first.log" 2>&1 ||
    { cat "$work/first.log"; fail "the first build"; }
sleep 2
(cd "$second" && TZ=Asia/Tokyo ./build) > "$work/second.log" 2>&1 ||
    { cat "$work/second.log"; fail "the second build"; }

sums() { grep '^sha256 ' "$1" || true; }
[ "$(sums "$work/first.log" | wc -l)" = 2 ] || { cat "$work/first.log"; fail "./build printed no sums"; }
[ "$(sums "$work/first.log")" = "$(sums "$work/second.log")" ] ||
    fail "the sums differ: $(sums "$work/first.log") / $(sums "$work/second.log")"
built=_build/products/fernwickhold/i686
for f in Setup.exe Uninst.exe product/Fernwickhold.exe product/Fernwickhold.chm; do
    cmp "$first/$built/$f" "$second/$built/$f" || fail "$f differs between the builds"
done
cmp "$first/out/fernwickhold/Setup.exe" "$first/$built/Setup.exe" || fail "out/ holds another Setup.exe"
(cd "$first/$built" && sha256sum Setup.exe Uninst.exe | sed 's/^/sha256 /') | diff - <(sums "$work/first.log") ||
    fail "the printed sums are not those of the files"

# The PE header's time stamp is the commit's date.
epoch=$(git -C "$first" log -1 --format=%ct)
stamp() {
    local pe
    pe=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
    od -An -tu4 -j$((pe + 8)) -N4 "$1" | tr -d ' '
}
for f in Setup.exe Uninst.exe; do
    stamp=$(stamp "$first/$built/$f")
    [ "$stamp" = "$epoch" ] || fail "$f is stamped $stamp, not the commit's $epoch"
    ! grep -q -a -F "$work" "$first/$built/$f" || fail "$f holds the folder it was built in"
done
# SOURCE_DATE_EPOCH, when set, wins over the commit's date, and a change of it
# stamps the programs anew in an existing build tree.
(cd "$second" && SOURCE_DATE_EPOCH=1234567890 ./build) > "$work/third.log" 2>&1 ||
    { cat "$work/third.log"; fail "the build with SOURCE_DATE_EPOCH"; }
for f in Setup.exe Uninst.exe; do
    [ "$(stamp "$second/$built/$f")" = 1234567890 ] || fail "$f is not stamped with SOURCE_DATE_EPOCH"
done
echo "two builds made the same bytes"
