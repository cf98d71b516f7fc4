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
          sed -u 's/^\[ *[0-9]*%\] //; s/^\[[0-9]*\/[0-9]*\] //; s/^Linking .* /linking /' || true; }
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
# Ninja: with nothing to do it answers at once, where make takes seconds
# over a large product's payload. A tree made by another generator is
# configured anew (its CMake files go; what it built stays).
use_ninja() {
    local dir=$1
    if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt"; then
        rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
    fi
}

# The tree is configured once: the build configures it again itself when its
# CMake files change.
build_host() {
    use_ninja _build/host
    [ -f _build/host/CMakeCache.txt ] || quiet cmake -S . -B _build/host -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    quiet cmake --build _build/host -j"$jobs" ${1:+--target "$@"}
}

# The host tools and their native tests again, with AddressSanitizer (leaks
# included) and UBSan, for ./test to run the tests once more under them.
build_host_sanitized() {
    quiet cmake -S . -B _build/host-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWRENFIELD_SANITIZE=ON
    quiet cmake --build _build/host-sanitize -j"$jobs"
}

# CMake's look at the mingw toolchain of an architecture (the compilers, their
# ABI, binutils) takes seconds in every new tree. The first tree's findings
# are kept in _build/toolchain/<arch> (CMake's files of the platform and a
# cache to preload) and given to each new tree, which then skips the checks.
# They are used only while the key still holds: this folder, the CMake
# version, the toolchain file and the compilers' files.
toolchain_key() {
    local arch=$1 prefix
    prefix=$(sed -n 's/^set(MINGW_PREFIX \(.*\))$/\1/p' "cmake/mingw-$arch.cmake")
    {
        echo "$PWD"
        cmake --version | head -n 1
        cat "cmake/mingw-$arch.cmake"
        for tool in gcc-posix g++-posix windres dlltool ld; do
            stat -L -c '%n %s %Y' "$(command -v "$prefix-$tool")" 2>/dev/null || echo "no $prefix-$tool"
        done
    } | sha256sum | cut -d' ' -f1
}

cmake_version() { cmake --version | head -n 1 | awk '{ print $3 }'; }

# Prints the cache preload options for a new tree $2 of architecture $1, after
# copying the kept platform files into it; nothing when none are kept.
seed_toolchain() {
    local arch=$1 dir=$2 kept=_build/toolchain/$1
    [ ! -f "$dir/CMakeCache.txt" ] && [ -f "$kept/key" ] && [ "$(cat "$kept/key")" = "$(toolchain_key "$arch")" ] ||
        return 0
    mkdir -p "$dir/CMakeFiles"
    cp -R "$kept/$(cmake_version)" "$dir/CMakeFiles/" || return 0
    echo "-C$PWD/$kept/cache.cmake"
}

# Keeps what configuring tree $2 found out about the toolchain of $1, unless
# it is kept already: the platform files, and the cache entries that CMake
# sets while it looks (binutils among them), as a script to preload.
keep_toolchain() {
    local arch=$1 dir=$2 kept=_build/toolchain/$1 key temp
    key=$(toolchain_key "$arch")
    [ "$(cat "$kept/key" 2>/dev/null)" != "$key" ] || return 0
    [ -d "$dir/CMakeFiles/$(cmake_version)" ] || return 0
    temp=$(mktemp -d "_build/toolchain-XXXXXX")
    cp -R "$dir/CMakeFiles/$(cmake_version)" "$temp/"
    rm -rf "$temp/$(cmake_version)/CompilerIdC" "$temp/$(cmake_version)/CompilerIdCXX"
    {
        echo "# CMake's findings about the $arch toolchain, kept by scripts/common.sh."
        echo 'set(CMAKE_PLATFORM_INFO_INITIALIZED 1 CACHE INTERNAL "")'
        sed -n -E 's/^(CMAKE_[A-Za-z0-9_]+):(FILEPATH|INTERNAL)=(.*)$/\1 \2 \3/p' "$dir/CMakeCache.txt" |
            grep -vE '^CMAKE_(CACHEFILE_DIR|HOME_DIRECTORY|CACHE_[A-Z]+_VERSION|PLATFORM_INFO_INITIALIZED|TOOLCHAIN_FILE|COMMAND|CPACK_COMMAND|CTEST_COMMAND|EDIT_COMMAND|ROOT|GENERATOR[A-Z_]*|EXTRA_GENERATOR|MAKE_PROGRAM|NUMBER_OF_MAKEFILES|INSTALL_SO_NO_EXE) ' |
            while read -r name type value; do
                value=${value//\\/\\\\}
                value=${value//\"/\\\"}
                echo "set($name \"$value\" CACHE $type \"\")"
            done
    } >"$temp/cache.cmake"
    echo "$key" >"$temp/key"
    rm -rf "$kept"
    mkdir -p _build/toolchain
    mv "$temp" "$kept"
}

# Configures the Windows programs for an architecture $1 (i686 ships; x86_64
# runs the tests) in the build folder $2, for the product manifest $3;
# further arguments go to cmake. The manifest tool runs when CMake configures,
# unless they say -DMANIFEST_GENERATED=ON (./build runs it itself).
configure_windows() {
    local arch=$1 dir=$2 manifest=$3 seed
    shift 3
    use_ninja "$dir"
    seed=$(seed_toolchain "$arch" "$dir")
    quiet cmake -S . -B "$dir" -G Ninja ${seed:+"$seed"} -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-$arch.cmake" \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DHOST_TOOLS_DIR="$PWD/_build/host/bin" \
        -DPRODUCT_MANIFEST="$manifest" -DMANIFEST_GENERATED=OFF "$@"
    keep_toolchain "$arch" "$dir"
}

# The Windows programs for an architecture $1 in the build folder $2, for the
# product manifest $3; further arguments go to cmake.
build_windows() {
    local dir=$2
    configure_windows "$@"
    quiet_but_progress cmake --build "$dir" -j"$jobs"
}
