# Shared by the end-to-end scripts: usage NAME.sh BUILD_DIR SETUP_EXE STANDIN_EXE
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SETUP=$2
STANDIN=${3:-}
export WINEPREFIX="$BUILD/wineprefix" HOME="$BUILD/winehome" WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
: "${DISPLAY:?the end-to-end tests need an X display (scripts/test starts one)}"
WINE=/usr/lib/wine/wine64
TITLE="^Tempovar Installer/Migration Assistant$"
SHOTS="$BUILD/e2e-shots"
mkdir -p "$SHOTS"

fail() { echo "FAIL: $*"; exit 1; }

win2unix() {
    printf '%s\n' "$1" | sed -e "s|^[Cc]:|$WINEPREFIX/drive_c|" -e 's|\\|/|g' -e 's|/$||'
}

# Waits for the setup window; prints its X id.
wait_window() {
    local w=""
    for _ in $(seq 150); do
        w=$(xdotool search --name "$TITLE" 2>/dev/null | head -1 || true)
        [ -n "$w" ] && { sleep 0.5; echo "$w"; return 0; }
        sleep 0.2
    done
    fail "the setup window did not open"
}

key() { # key WINDOW KEYS...
    local w=$1; shift
    xdotool windowactivate --sync "$w" >/dev/null 2>&1 || true
    xdotool key --window "$w" "$@"
}

wait_exit() { # wait_exit PID SECONDS
    for _ in $(seq $(( $2 * 5 ))); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.2; done
    return 1
}

# Pixel colour at a point of the window's client area, as "r,g,b".
client_pixel() { # client_pixel WINDOW X Y
    local w=$1 x=$2 y=$3 shot="$SHOTS/pixel.png"
    eval "$(xdotool getwindowgeometry --shell "$w")"
    import -window root "$shot"
    # The window's X geometry includes the frame Wine draws: 4-pixel borders.
    local border=$(( (WIDTH - 611) / 2 )) caption
    caption=$(( HEIGHT - 354 - 2 * border ))
    convert "$shot" -format "%[fx:int(255*p{$((X + border + x)),$((Y + border + caption + y))}.r)],%[fx:int(255*p{$((X + border + x)),$((Y + border + caption + y))}.g)],%[fx:int(255*p{$((X + border + x)),$((Y + border + caption + y))}.b)]" info:
}

click_client() { # click_client WINDOW X Y
    local w=$1 x=$2 y=$3
    eval "$(xdotool getwindowgeometry --shell "$w")"
    local border=$(( (WIDTH - 611) / 2 )) caption
    caption=$(( HEIGHT - 354 - 2 * border ))
    xdotool mousemove --sync $((X + border + x)) $((Y + border + caption + y)) click 1
}
