#!/bin/sh
# Lays out the link fixture of guard_link_test.cpp: Linux symbolic links to
# the prefix's own Windows folder and C: drive, which Wine shows as reparse
# points; runs the test on it, and removes it again.
#   with-guard-links.sh WINE-RUN TEST-PROGRAM
set -e
windows=$("$1" winepath -u 'C:\windows' | tr -d '\r')
drive=$("$1" winepath -u 'C:\' | tr -d '\r')
[ -d "$windows" ] && [ -d "$drive" ] || { echo "no Windows folder in the prefix" >&2; exit 1; }
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
mkdir "$fixture/plain"
ln -s "$windows" "$fixture/windows"
ln -s "$drive" "$fixture/drive"
ln -s plain "$fixture/harmless"
WRENFIELD_LINK_FIXTURE="$fixture" "$1" "$2"
