# Shared by scripts/test, run, bench, one-test, screenshots, stress-start and
# try-emulated, by the end-to-end tests (tests/e2e/common.sh) and the set-up's
# own check (tests/setup/i686-chain.sh): the machine's packages and
# toolchains, the builds, the Wine prefix and X session, and the helpers the
# scripts drive the window with. Source it.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD="$ROOT/build"
X64="$BUILD/x64"
I686="$BUILD/i686"

PACKAGES=(cmake ninja-build g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-posix googletest
          wine wine64 fonts-wine fonts-freefont-ttf xvfb xauth x11-utils xdotool imagemagick liblnk-utils)

# Where the set-up looks and writes; the set-up's own check points them at a
# fixture (tests/setup/i686-chain.sh).
APT_ETC=${APT_ETC:-/etc/apt}
OS_RELEASE=${OS_RELEASE:-/etc/os-release}
BINFMT_MISC=${BINFMT_MISC:-/proc/sys/fs/binfmt_misc}

# One step of the set-up: says what it does, runs it quietly, and on a
# failure says which step failed and why (the command's last lines), so
# nothing ends the set-up without a word. Callers add "|| return": set -e
# does not hold inside a function called where its status is tested.
step() { # step WHAT COMMAND...
    local what=$1 out rc=0
    shift
    echo "$what"
    out=$("$@" 2>&1) || rc=$?
    [ $rc -eq 0 ] && return 0
    {
        echo "set-up failed: $what (exit $rc: $*)"
        printf '%s\n' "$out" | tail -n 20 | sed 's/^/  /'
    } >&2
    return $rc
}

# Whether a Debian package is installed (its name may carry an :arch).
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# Installs whatever is missing (needs root on a fresh Debian machine).
ensure_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do installed "$p" || missing+=("$p"); done
    [ ${#missing[@]} -eq 0 ] && return 0
    export DEBIAN_FRONTEND=noninteractive
    step "updating the package lists" apt-get update -qq || return
    step "installing: ${missing[*]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" || return
}

# A tiny static i386 program that exits with 42: whether this kernel runs
# 32-bit code itself (some hypervisors run user code in 64-bit mode only).
runs_i386() {
    local probe
    mkdir -p "$BUILD"
    probe=$(mktemp -p "$BUILD" i386-probe.XXXXXX)
    printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08'\
'\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00'\
'\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5d\x00\x00\x00\x5d\x00\x00\x00'\
'\x05\x00\x00\x00\x00\x10\x00\x00\x31\xdb\xb3\x2a\x31\xc0\x40\xcd\x80' >"$probe"
    chmod +x "$probe"
    local rc=0
    "$probe" 2>/dev/null || rc=$?
    rm -f "$probe"
    [ $rc -eq 42 ]
}

# The binfmt_misc match for i386 ELF programs, qemu's own magic and mask (the
# kernel reads the escapes).
I386_ELF_MATCH='M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

# The Debian release's code name (bookworm).
debian_codename() {
    local name
    name=$(sed -nE 's/^VERSION_CODENAME="?([a-z]+)"?$/\1/p' "$OS_RELEASE" 2>/dev/null | head -n 1)
    echo "${name:-bookworm}"
}

# The major version of the installed qemu-i386; 0 when there is none.
qemu_major() {
    command -v qemu-i386 >/dev/null 2>&1 || { echo 0; return 0; }
    local v
    v=$(qemu-i386 --version 2>/dev/null | sed -nE 's/.*version ([0-9]+).*/\1/p' | head -n 1) || true
    echo "${v:-0}"
}

# The archive this machine takes release CODENAME from, as its own apt
# configuration names it (deb822 .sources or one-line .list): a machine
# may be given any mirror.
debian_mirror() { # debian_mirror CODENAME
    local cn=$1 f
    for f in "$APT_ETC"/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk -v cn="$cn" '
            function flush() {
                if (!found && enabled && uris != "" && (" " types " ") ~ / deb / && (" " suites " ") ~ (" " cn " ")) {
                    split(uris, u, " "); print u[1]; found = 1
                }
                types = suites = uris = ""; enabled = 1
            }
            BEGIN { enabled = 1 }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            /^[A-Za-z-]+:/ {
                key = tolower($1); sub(/:.*/, "", key)
                val = $0; sub(/^[^:]*:[ \t]*/, "", val); gsub(/\t/, " ", val)
                if (key == "types") types = val
                else if (key == "suites") suites = val
                else if (key == "uris") uris = val
                else if (key == "enabled" && tolower(val) == "no") enabled = 0
            }
            END { flush() }' "$f"
    done
    for f in "$APT_ETC/sources.list" "$APT_ETC"/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk -v cn="$cn" '
            $1 != "deb" { next }
            {
                i = 2
                if ($i ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
                if ($(i + 1) == cn) print $i
            }' "$f"
    done
}

# Whether the apt configuration already names SUITE.
apt_has_suite() { # apt_has_suite SUITE
    grep -Eqs "(^|[[:space:]])$1([[:space:]]|$)" "$APT_ETC/sources.list" "$APT_ETC"/sources.list.d/*.list \
        "$APT_ETC"/sources.list.d/*.sources
}

# Adds CODENAME-backports from the machine's own Debian mirror.
add_backports() { # add_backports CODENAME
    local cn=$1 mirror
    apt_has_suite "$cn-backports" && return 0
    mirror=$(debian_mirror "$cn" | head -n 1)
    if [ -z "$mirror" ]; then
        echo "set-up failed: no Debian archive for $cn in $APT_ETC/sources.list or $APT_ETC/sources.list.d/," \
             "so $cn-backports (for qemu-user) cannot be added" >&2
        return 1
    fi
    echo "adding $cn-backports from $mirror"
    echo "deb $mirror $cn-backports main" >"$APT_ETC/sources.list.d/$cn-backports.list"
}

# What runs the product, the i686 setup.exe: 32-bit Wine in a 32-bit prefix.
# Where the kernel cannot run i386 code, qemu's user-mode emulator (10.0 from
# the release's backports; bookworm's 7.2 is too slow and crashes Wine's
# services) carries it, registered for i386 ELF through binfmt_misc.
# Idempotent: each step looks first.
ensure_i686_chain() {
    export DEBIAN_FRONTEND=noninteractive
    if ! installed wine32:i386; then
        if ! dpkg --print-foreign-architectures | grep -qx i386; then
            step "adding the i386 architecture" dpkg --add-architecture i386 || return
        fi
        step "updating the package lists" apt-get update -qq || return
        step "installing: wine32:i386" apt-get install -y -qq --no-install-recommends wine32:i386 || return
    fi
    runs_i386 && return 0
    echo "this kernel runs no i386 code: the i686 build runs under qemu's user-mode emulator"
    local cn qemu
    cn=$(debian_codename)
    qemu=$(qemu_major)
    if [ "$qemu" -lt 10 ]; then
        add_backports "$cn" || return
        step "updating the package lists" apt-get update -qq || return
        step "installing: qemu-user from $cn-backports (installed: ${qemu/#0/none})" \
            apt-get install -y -qq --no-install-recommends -t "$cn-backports" qemu-user || return
        qemu=$(qemu_major)
        if [ "$qemu" -lt 10 ]; then
            echo "set-up failed: qemu-i386 is version $qemu after the install; 10 or later is needed" >&2
            return 1
        fi
    fi
    if [ ! -e "$BINFMT_MISC/register" ]; then
        step "mounting binfmt_misc" mount -t binfmt_misc binfmt_misc "$BINFMT_MISC" || return
    fi
    if [ ! -e "$BINFMT_MISC/qemu-i386" ]; then
        # F opens the emulator now.
        step "registering qemu-i386 for i386 programs (binfmt_misc)" bash -c 'printf "%s" "$1" >"$2"' _ \
            ":qemu-i386:$I386_ELF_MATCH:$(command -v qemu-i386):F" "$BINFMT_MISC/register" || return
    fi
    if ! runs_i386; then
        echo "set-up failed: i386 programs still do not run through qemu-i386 (binfmt_misc: $BINFMT_MISC/qemu-i386)" >&2
        return 1
    fi
    echo "i386 programs run through qemu-i386 $qemu"
}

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

WINE64=/usr/lib/wine/wine64
WINE32=/usr/lib/wine/wine
WINE=$WINE64
WINESERVER=/usr/lib/wine/wineserver
SETUP_TITLE="^Tempovar Installer/Migration Assistant$"

# The build folder's own Wine prefix, with a home of its own: a fresh prefix
# links Desktop and Documents into $HOME. The i686 build (its wine-arch file,
# written by CMake, says win32) runs under 32-bit Wine in a 32-bit prefix;
# with WINE_WOW64=1 it runs where it mostly runs on Windows: in a 64-bit
# prefix, as a 32-bit program under WoW64 (a prefix of its own).
wine_env() {
    local build=$1
    export WINEPREFIX="$build/wineprefix" HOME="$build/winehome" WINEDEBUG=-all
    if [ "${WINE_WOW64:-}" = 1 ]; then
        export WINEPREFIX="$build/wineprefix64" HOME="$build/winehome64"
        WINE=$WINE64
        unset WINEARCH
    elif [ "$(cat "$build/wine-arch" 2>/dev/null)" = win32 ]; then
        WINE=$WINE32
        export WINEARCH=win32
    else
        WINE=$WINE64
        unset WINEARCH
    fi
    export WINEDLLOVERRIDES="winemenubuilder.exe=d"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
    mkdir -p "$HOME"
}

# A private X display, the build's Wine prefix and one wineserver for the
# whole session; all of it is stopped by stop_session. A second call (the
# other build) keeps the display and adds its prefix's wineserver.
SESSION_PREFIXES=()
start_session() {
    wine_env "$1"
    if [ -z "${XVFB_PID:-}" ] && { [ -z "${KEEP_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; }; then
        local n
        for n in $(seq 90 140); do
            [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
            # Room for the window at 200 % scaling (1222 x 708 and its frame).
            Xvfb ":$n" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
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
    # The fonts of Wine's own builds (fonts-wine): MS Sans Serif, the window's
    # font, and Tahoma, its captions' and boxes'. Debian's Wine looks for them
    # in the prefix only; without them it draws with DejaVu Sans, wider, and
    # the check boxes' captions are cut off.
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp -n /usr/share/wine/fonts/*.fon /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    # Above 100 % the window asks for "Microsoft Sans Serif", the outline
    # twin Windows ships of that picture font; Wine has none, and the
    # picture font stops at 20 px. FreeSans (fonts-freefont-ttf), of the
    # outline fonts Debian has the one closest to MS Sans Serif's widths
    # (within 2 % at 8 points), stands in under that name: text scales in
    # the tests as on Windows.
    cp -n /usr/share/fonts/truetype/freefont/FreeSans.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    if ! grep -q '"Microsoft Sans Serif"="FreeSans"' "$WINEPREFIX/system.reg"; then
        "$WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' /v "Microsoft Sans Serif" \
            /d "FreeSans" /f </dev/null >/dev/null 2>&1 || true
    fi
    "$WINESERVER" -p </dev/null >/dev/null 2>&1 || true  # already running is fine
    # Wine's own background services start with the first program; start
    # them here, away from any test runner's output pipe, which they would
    # otherwise hold open.
    "$WINE" cmd /c exit </dev/null >/dev/null 2>&1 || true
    SESSION_PREFIXES+=("$WINEPREFIX")
    trap stop_session EXIT
}

# One hidden window for the whole session keeps Wine's desktop from closing
# between the many starts of the setup window (see tests/tools/keep-desktop.cpp).
# Waits until the desktop process of this prefix runs: started by a test
# program instead, it would inherit that test's output and hold ctest open.
keep_desktop() { # keep_desktop BUILD_DIR
    "$WINE" "$1/tests/keep-desktop.exe" </dev/null >/dev/null 2>&1 &
    local p
    for _ in $(seq 300); do
        for p in $(pgrep -f 'explorer.exe /desktop' || true); do
            tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
        done
        sleep 0.1
    done
    echo "warning: Wine's desktop process did not start within 30 s" >&2
}

stop_session() {
    local p
    for p in "${SESSION_PREFIXES[@]}"; do WINEPREFIX=$p "$WINESERVER" -k 2>/dev/null || true; done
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

# The screen's scaling for the programs started from now on, in dots per
# inch (96 is 100 %, 144 is 150 %): where Windows keeps it, and where Wine
# reads it.
set_dpi() { # set_dpi DPI
    local key
    for key in 'HKCU\Software\Wine\Fonts' 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
        "$WINE" reg add "$key" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 || return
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
    local shot="$BUILD/no-setup-window-$$.png" # inside the clone, never the system's temp folder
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
