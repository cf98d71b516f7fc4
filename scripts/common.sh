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
# CMake files change. A configure that failed (a package missing) leaves a
# cache without build.ninja: that tree is configured again.
build_host() {
    use_ninja _build/host
    [ -f _build/host/CMakeCache.txt ] && [ -f _build/host/build.ninja ] ||
        quiet cmake -S . -B _build/host -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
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
# copying the kept platform files into it; nothing when none are kept for the
# toolchain's key $3 and CMake's version $4.
seed_toolchain() {
    local arch=$1 dir=$2 key=$3 version=$4 kept=_build/toolchain/$1
    [ ! -f "$dir/CMakeCache.txt" ] && [ -f "$kept/key" ] && [ "$(cat "$kept/key")" = "$key" ] ||
        return 0
    mkdir -p "$dir/CMakeFiles"
    cp -R "$kept/$version" "$dir/CMakeFiles/" || return 0
    echo "-C$PWD/$kept/cache.cmake"
}

# Keeps what configuring tree $2 found out about the toolchain of $1, unless
# it is kept already for the toolchain's key $3 (CMake's version $4): the
# platform files, and the cache entries that CMake sets while it looks
# (binutils among them), as a script to preload.
keep_toolchain() {
    local arch=$1 dir=$2 key=$3 version=$4 kept=_build/toolchain/$1 temp
    [ "$(cat "$kept/key" 2>/dev/null)" != "$key" ] || return 0
    [ -d "$dir/CMakeFiles/$version" ] || return 0
    temp=$(mktemp -d "_build/toolchain-XXXXXX")
    cp -R "$dir/CMakeFiles/$version" "$temp/"
    rm -rf "$temp/$version/CompilerIdC" "$temp/$version/CompilerIdCXX"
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

# Configures a Windows build tree $2 for an architecture $1 (i686 ships;
# x86_64 runs the tests); further arguments go to cmake. A tree takes its
# runtime from WRENFIELD_RUNTIME_DIR only where they say so.
configure_tree() {
    local arch=$1 dir=$2 key version seed
    shift 2
    use_ninja "$dir"
    # Worked out once: each takes a few tenths of a second on a busy machine.
    key=$(toolchain_key "$arch")
    version=$(cmake_version)
    seed=$(seed_toolchain "$arch" "$dir" "$key" "$version")
    quiet cmake -S . -B "$dir" -G Ninja ${seed:+"$seed"} -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-$arch.cmake" \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DHOST_TOOLS_DIR="$PWD/_build/host/bin" \
        -DWRENFIELD_RUNTIME_DIR= -DWRENFIELD_RUNTIME_ONLY=OFF "$@"
    keep_toolchain "$arch" "$dir" "$key" "$version"
}

# Configures the Windows programs for an architecture $1 in the build folder
# $2, for the product manifest $3; further arguments go to cmake. The manifest
# tool runs when CMake configures, unless they say -DMANIFEST_GENERATED=ON
# (./build runs it itself).
configure_windows() {
    local arch=$1 dir=$2 manifest=$3
    shift 3
    configure_tree "$arch" "$dir" -DPRODUCT_MANIFEST="$manifest" -DMANIFEST_GENERATED=OFF "$@"
}

# Where the time stamps of a build come from: SOURCE_DATE_EPOCH, or else the
# last commit's date (cmake/reproducible.cmake). A tree configured for
# another is configured again.
epoch_source() {
    echo "${SOURCE_DATE_EPOCH-commit $(git log -1 --format=%ct 2>/dev/null || true)}"
}

# The part of the Windows programs that no product changes, for an
# architecture $1 and the time stamps' source $2 (epoch_source): the libraries, the uninstaller (unsigned) and the setup
# program's own objects, built once in _build/runtime/<arch> for every
# product tree of the clone (cmake/runtime-import.cmake), so that a new
# product's tree compiles and links only the product's own. Configured again
# when the time stamps' source changes (the uninstaller carries a stamp). The
# tree is locked while it builds, and shared after that until the calling
# script ends: a ./build that runs beside this one waits rather than change
# it under this one's link.
build_runtime() {
    local arch=$1 settings=$2 dir=_build/runtime/$1 lock
    mkdir -p _build/runtime
    exec {lock}>>"_build/runtime/$arch.lock"
    flock "$lock"
    if [ ! -f "$dir/CMakeCache.txt" ] || [ "$(cat "$dir/configured-for" 2>/dev/null)" != "$settings" ]; then
        rm -f "$dir/configured-for"
        configure_tree "$arch" "$dir" -DWRENFIELD_RUNTIME_ONLY=ON
        printf '%s\n' "$settings" >"$dir/configured-for"
    fi
    quiet cmake --build "$dir" -j"$jobs"
    flock -s "$lock"
}

# The Windows programs for an architecture $1 in the build folder $2, for the
# product manifest $3; further arguments go to cmake.
build_windows() {
    local dir=$2
    configure_windows "$@"
    quiet_but_progress cmake --build "$dir" -j"$jobs"
}

# How this machine runs 32-bit Linux programs, as scripts/deps.sh found it:
# native, emulated (qemu-i386) or none.
i386_mode() { cat _build/deps/i386 2>/dev/null || echo none; }

# The library that each 32-bit program loads under qemu (scripts/emul32):
# built with the host's compiler, which makes 32-bit code with no 32-bit C
# library when nothing is linked. Prints its path. Its name is the one the
# library looks for to take itself out of LD_PRELOAD.
build_i386_preload() {
    local out=_build/emul32/emul32-preload.so
    if [ ! "$out" -nt scripts/emul32/preload.c ]; then
        mkdir -p _build/emul32
        quiet gcc -m32 -shared -nostdlib -ffreestanding -fPIC -O2 -fno-stack-protector -Wall -Wextra \
            -o "$out.new" scripts/emul32/preload.c
        mv "$out.new" "$out"
    fi
    echo "$PWD/$out"
}
