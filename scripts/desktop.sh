# Shared by docs/render and bench/nsis/run: the real programs run under Wine's
# X11 driver on an Xvfb screen, in a Wine prefix of the script's own, driven
# by tests/support/drive.cpp. Source scripts/common.sh first.

# Chooses the Wine and the build to run: 32-bit Wine with the programs as
# shipped (i686) where this machine runs 32-bit Linux programs, else 64-bit
# Wine with their x86_64 twins (WRENFIELD_WINE=64 chooses these anyway). Sets
# desktop_arch, desktop_wine_arch, desktop_loader and desktop_mingw.
desktop_choose_wine() {
    if [ "${WRENFIELD_WINE:-}" != 64 ] && [ -x /usr/lib/wine/wine ] &&
       /usr/lib/wine/wine --version >/dev/null 2>&1; then
        desktop_arch=i686 desktop_wine_arch=win32 desktop_loader=/usr/lib/wine/wine
    else
        desktop_arch=x86_64 desktop_wine_arch=win64 desktop_loader=/usr/lib/wine/wine64
    fi
    desktop_mingw=$desktop_arch-w64-mingw32
}

# The build of the sample's programs for desktop_arch: the shipped one for i686.
desktop_build_sample() {
    build_host
    desktop_sample=_build/products/fernwickhold/$desktop_arch
    build_windows "$desktop_arch" "$desktop_sample" "$PWD/products/fernwickhold/product.toml"
}

# The driver program, rebuilt when its sources change: _build/desktop/ARCH/drive.exe.
desktop_build_driver() {
    desktop_driver=_build/desktop/$desktop_arch/drive.exe
    local sources=(tests/support/drive.cpp tests/support/windriver.cpp tests/support/windriver.h)
    local newer=1 s
    if [ -f "$desktop_driver" ]; then
        newer=0
        for s in "${sources[@]}"; do [ "$s" -nt "$desktop_driver" ] && newer=1; done
    fi
    [ $newer -eq 0 ] && return 0
    mkdir -p "$(dirname "$desktop_driver")"
    quiet "$desktop_mingw-g++-posix" -std=c++17 -O2 -Wall -Wextra -static -s -Itests/support \
        tests/support/drive.cpp tests/support/windriver.cpp -o "$desktop_driver"
}

# Starts an Xvfb screen of its own on a free display; sets DISPLAY and desktop_xvfb.
desktop_start_xvfb() {
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    desktop_xvfb=$!
    local display
    read -r -t 30 display <"$fifo" || true
    rm -f "$fifo"
    [ -n "$display" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=:$display
    unset WAYLAND_DISPLAY
}

# Makes a fresh Wine prefix at $1 for the X11 driver: Wine's own fonts (Debian's
# Wine does not find them by itself), and windows that Wine draws and places
# itself, since no window manager runs on the Xvfb screen (a managed window
# that closes waits 2 s for a manager that never answers). Starts its server.
desktop_make_prefix() {
    export WINEPREFIX=$1 WINEARCH=$desktop_wine_arch WINELOADER=$desktop_loader
    export WINESERVER=/usr/lib/wine/wineserver WINEDEBUG=-all
    # From here on desktop_stop stops this prefix's server, even after a failure.
    desktop_wineserver_started=1
    # No menu files in the Linux home for the shortcuts; no Mono or Gecko prompts.
    export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
    rm -rf "$WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    quiet "$WINELOADER" wineboot --init
    "$WINESERVER" -w
    cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
    quiet "$WINELOADER" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f
    quiet "$WINELOADER" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
    "$WINESERVER" -w
    # Kept running between programs: a cold start costs seconds each time.
    "$WINESERVER" -p </dev/null >/dev/null 2>&1
}

# Runs a Windows program of the prefix, quietly.
desktop_wine() {
    "$WINELOADER" "$@" </dev/null
}

# The driver (see tests/support/drive.cpp for its commands).
desktop_drive() {
    "$WINELOADER" "$desktop_driver" "$@" </dev/null
}

# Stops what desktop_make_prefix and desktop_start_xvfb started; safe to call twice.
desktop_stop() {
    if [ -n "${desktop_wineserver_started:-}" ]; then
        "$WINESERVER" -k 2>/dev/null || true
        "$WINESERVER" -w 2>/dev/null || true
        desktop_wineserver_started=
    fi
    if [ -n "${desktop_xvfb:-}" ]; then
        kill "$desktop_xvfb" 2>/dev/null || true
        wait "$desktop_xvfb" 2>/dev/null || true
        desktop_xvfb=
    fi
}

# The Linux path of a file in the prefix given by its Windows path on drive C:.
desktop_c() {
    local path=${1#[Cc]:\\}
    echo "$WINEPREFIX/drive_c/${path//\\//}"
}

# The Linux path of the user's Start-menu Programs folder in the prefix.
desktop_programs() {
    echo "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
}
