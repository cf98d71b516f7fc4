# Shared by ./build and ./test: quiet steps that show their output only on failure.

# Runs a command with its output in a log; prints the log and fails if it fails.
quiet() {
    local log
    log=$(mktemp)
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        echo "failed: $*" >&2
        return 1
    fi
    rm -f "$log"
}

jobs=$(nproc 2>/dev/null || echo 2)

# Like quiet, but shows the lines of the build's progress as they come: the
# compressor's two lines per product and the link of a setup program.
quiet_but_progress() {
    local log rc
    log=$(mktemp)
    { if "$@"; then echo 0 >"$log.rc"; else echo 1 >"$log.rc"; fi; } 2>&1 | tee "$log" |
        { grep --line-buffered -E '^(compressing|compressed) |Linking .* Setup\.exe$' |
          sed -u 's/^\[ *[0-9]*%\] //; s/^Linking .* /linking /' || true; }
    rc=$(cat "$log.rc")
    rm -f "$log.rc"
    if [ "$rc" != 0 ]; then
        cat "$log" >&2
        rm -f "$log"
        echo "failed: $*" >&2
        return 1
    fi
    rm -f "$log"
}

# The host tools (compressor, manifest tool) and their native tests; with
# arguments, only those targets (./build needs the tools alone).
build_host() {
    quiet cmake -S . -B _build/host -DCMAKE_BUILD_TYPE=RelWithDebInfo
    quiet cmake --build _build/host -j"$jobs" ${1:+--target "$@"}
}

# The host tools and their native tests again, with AddressSanitizer (leaks
# included) and UBSan, for ./test to run the tests once more under them.
build_host_sanitized() {
    quiet cmake -S . -B _build/host-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWRENFIELD_SANITIZE=ON
    quiet cmake --build _build/host-sanitize -j"$jobs"
}

# The Windows programs for an architecture $1 (i686 ships; x86_64 runs the
# tests) in the build folder $2, for the product manifest $3; further
# arguments go to cmake.
build_windows() {
    local arch=$1 dir=$2 manifest=$3
    shift 3
    quiet cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-$arch.cmake" \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DHOST_TOOLS_DIR="$PWD/_build/host/bin" \
        -DPRODUCT_MANIFEST="$manifest" "$@"
    quiet_but_progress cmake --build "$dir" -j"$jobs"
}
