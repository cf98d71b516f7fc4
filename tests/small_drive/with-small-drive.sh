#!/bin/sh
# Mounts a small drive (a tmpfs of 1 MiB) and maps a folder on it as S: in
# the tests' Wine prefix, runs the test program, and takes it away again.
# Mounting needs root; without it the test is skipped (exit code 77).
#   with-small-drive.sh WINE-RUN PREFIX TEST-PROGRAM
set -e
mounted=$(mktemp -d)
link="$2/dosdevices/s:"
cleanup() {
    rm -f "$link"
    umount "$mounted" 2>/dev/null || true
    rmdir "$mounted"
}
trap cleanup EXIT
if ! mount -t tmpfs -o size=1m tmpfs "$mounted" 2>/dev/null; then
    echo "no small drive: mounting a tmpfs needs root here; skipped"
    exit 77
fi
# A folder on it, not the mount point itself, which Wine shows as a reparse
# point (setup installs below none); others may not write in it, as setup
# installs only where administrators alone can.
mkdir -m 755 "$mounted/drive"
ln -sfn "$mounted/drive" "$link"
"$1" "$3"
