# Shared by the end-to-end scripts: usage NAME.sh BUILD_DIR SETUP_EXE STANDIN_EXE
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"
BUILD=$(cd "$1" && pwd)
SETUP=$2
STANDIN=${3:-}
wine_env "$BUILD"
: "${DISPLAY:?the end-to-end tests need an X display (scripts/test starts one)}"
SHOTS="$BUILD/e2e-shots"
mkdir -p "$SHOTS"

fail() { echo "FAIL: $*"; exit 1; }

wait_exit() { # wait_exit PID SECONDS
    for _ in $(seq $(( $2 * 5 ))); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.2; done
    return 1
}

# Screen position of the window's client area, as CX and CY. The window's X
# geometry includes the frame Wine draws around the 611 x 354 client area.
client_origin() { # client_origin WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    local border=$(( (WIDTH - 611) / 2 ))
    CX=$(( X + border ))
    CY=$(( Y + HEIGHT - 354 - border ))
}

# Pixel colour at a point of the window's client area, as "r,g,b".
client_pixel() { # client_pixel WINDOW X Y
    local shot="$SHOTS/pixel.png" px py
    client_origin "$1"
    px=$(( CX + $2 )) py=$(( CY + $3 ))
    import -window root "$shot"
    convert "$shot" -format "%[fx:int(255*p{$px,$py}.r)],%[fx:int(255*p{$px,$py}.g)],%[fx:int(255*p{$px,$py}.b)]" info:
}

click_client() { # click_client WINDOW X Y
    client_origin "$1"
    xdotool mousemove --sync $(( CX + $2 )) $(( CY + $3 )) click 1
}
