# The Wine/X session, sourced by scripts/lib.sh: the build's Wine prefix and
# home, a private X display and wineserver, the demo payload, and the helpers
# the scripts drive and photograph the window with. Uses ROOT, X64 and I686
# from lib.sh.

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
