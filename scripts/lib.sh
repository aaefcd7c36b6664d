# Shared by scripts/test, scripts/run and scripts/bench. Source it.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD="$ROOT/build"
X64="$BUILD/x64"
I686="$BUILD/i686"

PACKAGES=(cmake ninja-build g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix googletest
          wine wine64 xvfb xauth x11-utils xdotool imagemagick liblnk-utils)

# Installs whatever is missing (needs root on a fresh Debian machine).
ensure_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Configures (once) and builds one target: build_one DIR TOOLCHAIN [cmake args...]
build_one() {
    local dir=$1 toolchain=$2; shift 2
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -G Ninja -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
              -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/$toolchain" "$@" >/dev/null
    fi
    cmake --build "$dir"
}

build_all() {
    build_one "$X64" toolchain-x86_64.cmake -DSETUP_TESTS=ON
    build_one "$I686" toolchain-i686.cmake -DSETUP_TESTS=OFF
}

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
SETUP_TITLE="^Tempovar Installer/Migration Assistant$"

# The build folder's own Wine prefix, with a home of its own: a fresh prefix
# links Desktop and Documents into $HOME.
wine_env() {
    local build=$1
    export WINEPREFIX="$build/wineprefix" HOME="$build/winehome" WINEDEBUG=-all
    export WINEDLLOVERRIDES="winemenubuilder.exe=d"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
    mkdir -p "$HOME"
}

# A private X display, the build's Wine prefix and one wineserver for the
# whole session; all of it is stopped by stop_session.
start_session() {
    wine_env "$1"
    if [ -z "${KEEP_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
        local n
        for n in $(seq 90 140); do
            [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
            Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
            XVFB_PID=$!
            export DISPLAY=":$n"
            for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
            break
        done
    fi
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "creating the Wine prefix in $WINEPREFIX"
        "$WINE" wineboot -i >/dev/null 2>&1 || true
        "$WINESERVER" -w
    fi
    "$WINESERVER" -p </dev/null >/dev/null 2>&1 || true  # already running is fine
    # Wine's own background services start with the first program; start
    # them here, away from any test runner's output pipe, which they would
    # otherwise hold open.
    "$WINE" cmd /c exit </dev/null >/dev/null 2>&1 || true
    trap stop_session EXIT
}

stop_session() {
    "$WINESERVER" -k 2>/dev/null || true
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}

# A demo payload: every file name the install plan copies, a small file each.
make_demo_payload() {
    local pac=$1
    mkdir -p "$pac"
    for f in tempovar.exe tvsync.exe tvtimer.exe tvlib.dll tvshift.exe TVPlaces.exe tvserver.exe \
             Readme.txt tempovar.conf License.txt UserGuide.pdf; do
        [ -f "$pac/$f" ] || echo "demo $f" > "$pac/$f"
    done
    for d in map sounds loc-data user-data data; do
        mkdir -p "$pac/$d"
        [ -f "$pac/$d/$d.dat" ] || echo "demo $d" > "$pac/$d/$d.dat"
    done
}

# Unix path of a path on the prefix's drive C: ("C:\a\b" -> ".../drive_c/a/b").
win2unix() {
    printf '%s\n' "$1" | sed -e "s|^[Cc]:|$WINEPREFIX/drive_c|" -e 's|\\|/|g' -e 's|/$||'
}

# Waits up to two minutes for the setup window and prints its X id. On a
# failure it says what it saw: the windows that are open and a screenshot.
wait_window() {
    local w
    for _ in $(seq 600); do
        w=$(xdotool search --onlyvisible --name "$SETUP_TITLE" 2>/dev/null | head -1 || true)
        [ -n "$w" ] && { sleep 0.5; echo "$w"; return 0; }
        sleep 0.2
    done
    local shot="${TMPDIR:-/tmp}/no-setup-window-$$.png"
    import -window root "$shot" 2>/dev/null || shot="(no screenshot)"
    {
        echo "the setup window did not open within 120 s; windows open:"
        xdotool search --name '.' 2>/dev/null | while read -r id; do
            echo "  $id: $(xdotool getwindowname "$id" 2>/dev/null)"
        done
        echo "screenshot: $shot"
    } >&2
    return 1
}

key() { # key WINDOW KEYS...: brought to the front first, as Wine routes keys to the active window
    local w=$1; shift
    xdotool windowactivate --sync "$w" >/dev/null 2>&1 || true
    xdotool key --window "$w" "$@"
}

wait_file() { # wait_file PATH SECONDS: fails when PATH has not appeared by then
    for _ in $(seq $(( $2 * 5 ))); do [ -e "$1" ] && return 0; sleep 0.2; done
    return 1
}

# Presses Go and waits up to three minutes for the run to save install.log
# into the install folder (a Unix path), then for the completed state to paint.
press_go() { # press_go WINDOW INSTALL_DIR
    key "$1" alt+g
    wait_file "$2/install.log" 180 || { echo "no install.log in $2 after Go" >&2; return 1; }
    sleep 1
}
