# Shared by scripts/test, run, bench, one-test, measure-cancel, screenshots,
# stress-start and try-emulated, by the end-to-end tests (tests/e2e/common.sh)
# and the set-up's own check (tests/machine/i686-chain.sh). Source it: it gives
# the folders and the build helpers, and sources the machine's set-up
# (scripts/machine.sh: packages, toolchains, the chain that runs i386 code)
# and the Wine/X session (scripts/session.sh: prefixes, display, the helpers
# the scripts drive the window with).
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD="$ROOT/build"
X64="$BUILD/x64"
I686="$BUILD/i686"

source "$ROOT/scripts/machine.sh"
source "$ROOT/scripts/session.sh"

# Configures and builds one target: build_one DIR TOOLCHAIN [cmake args...]
build_one() {
    local dir=$1 toolchain=$2; shift 2
    cmake -G Ninja -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/$toolchain" "$@" >/dev/null
    cmake --build "$dir"
}

# The x86_64 build carries every test; the i686 build, the product, the
# end-to-end tests and the small programs they need.
build_x64() { build_one "$X64" toolchain-x86_64.cmake -DSETUP_TESTS=ON -DSETUP_UNIT_TESTS=ON "$@"; }
build_i686() { build_one "$I686" toolchain-i686.cmake -DSETUP_TESTS=ON -DSETUP_UNIT_TESTS=OFF "$@"; }
build_all() {
    build_x64
    build_i686
}
