#!/usr/bin/env bash
# Installs what the build and the tests need, quietly, and only what is missing.
#   scripts/deps.sh            the build and ./test
#   scripts/deps.sh fuzz       and clang with libFuzzer, for bench/fuzz
#   scripts/deps.sh desktop    and NSIS, Xvfb, the screenshot tools and the
#                              packages bench/product/make takes files from, for
#                              bench/ and the pictures under docs/
set -euo pipefail

packages=(
  cmake make ninja-build g++ pkg-config binutils ccache
  googletest libgtest-dev libtomlplusplus-dev libcli11-dev libmspack-dev mscompress
  gcc-mingw-w64-i686 g++-mingw-w64-i686 binutils-mingw-w64-i686
  gcc-mingw-w64-x86-64 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  wine wine64
  fp-utils
  osslsigncode openssl
  strace
)
for group in "$@"; do
  case $group in
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    desktop) packages+=(nsis xvfb xauth x11-apps xdotool imagemagick fonts-wine nodejs-doc adwaita-icon-theme) ;;
    *) echo "scripts/deps.sh: unknown group $group" >&2; exit 2 ;;
  esac
done

# 32-bit Wine runs where the kernel runs 32-bit Linux programs. Some
# sandboxed kernels refuse them ("Exec format error"); there qemu-i386 runs
# them instead, registered with binfmt_misc. What this machine does is kept
# in _build/deps/i386 for ./test: native, emulated or none.
# The check program carries a 1 in its ELF header's ABI version byte: the
# kernel ignores that byte and binfmt entries for emulators match it, so it
# tells the kernel's own answer even where qemu is registered.
runs_i386() {
  local dir
  dir=$(mktemp -d)
  printf '.globl _start\n_start: movl $1, %%eax\n xorl %%ebx, %%ebx\n int $0x80\n' > "$dir/p.s"
  local ok=1
  if as --32 -o "$dir/p.o" "$dir/p.s" 2>/dev/null && ld -m elf_i386 -o "$dir/p" "$dir/p.o" 2>/dev/null \
     && printf '\001' | dd of="$dir/p" bs=1 seek=8 conv=notrunc status=none && "$dir/p" 2>/dev/null; then
    ok=0
  fi
  rm -rf "$dir"
  return $ok
}

# qemu-i386 for 32-bit x86 ELF programs (executables and shared objects, so
# the dynamic loader too), machine-wide until the next restart. The F flag
# opens the interpreter now, so that it is found inside any mount namespace.
# Says what it registers: it changes the whole machine.
binfmt=/proc/sys/fs/binfmt_misc
qemu=/usr/bin/qemu-i386-static
register_qemu() {
  if [ ! -f "$binfmt/register" ]; then
    echo "mounting binfmt_misc at $binfmt"
    $SUDO mount -t binfmt_misc binfmt_misc "$binfmt"
  fi
  local entry=$binfmt/qemu-i386
  # One there already (Debian's binfmt-support makes one of this name) does.
  if [ -f "$entry" ] && grep -qx enabled "$entry"; then
    return 0
  fi
  [ ! -f "$entry" ] || echo -1 | $SUDO tee "$entry" >/dev/null
  echo "registering $qemu with binfmt_misc (machine-wide) for 32-bit x86 programs: qemu-i386, flags F"
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:'"$qemu"':F' |
    $SUDO tee "$binfmt/register" >/dev/null
}

SUDO=
[ "$(id -u)" -eq 0 ] || SUDO=sudo

# Nothing installed or removed since the last full check of these groups:
# nothing to do (the check itself takes a good part of a second), but for
# qemu's registration, which a restart undoes.
stamp_dir=$(dirname "$0")/../_build/deps
stamp="$stamp_dir/checked${*:+-}$(IFS=-; echo "$*")"
mode_file=$stamp_dir/i386
if [ -f "$stamp" ] && [ "$stamp" -nt /var/lib/dpkg/status ] && [ "$stamp" -nt "$0" ] && [ -f "$mode_file" ]; then
  [ "$(cat "$mode_file")" != emulated ] || register_qemu
  exit 0
fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }

install() {
  echo "installing: $*"
  $SUDO apt-get update -qq
  # debconf's note that apt-utils is missing (as on a bare Debian) is no news.
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "$@" >/dev/null \
    2> >(grep -v '^debconf: delaying package configuration' >&2)
}

missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
[ ${#missing[@]} -eq 0 ] || install "${missing[@]}"

if runs_i386; then
  mode=native
elif [ "$(uname -m)" = x86_64 ]; then
  mode=emulated
  installed qemu-user-static || install qemu-user-static
  register_qemu
else
  mode=none
fi
if [ "$mode" != none ] && ! installed wine32:i386; then
  dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
  install wine32:i386
fi

mkdir -p "$stamp_dir" && echo "$mode" >"$mode_file" && touch "$stamp"
