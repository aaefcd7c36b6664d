# Shared by the end-to-end scripts: usage NAME.sh BUILD_DIR SETUP_EXE STANDIN_EXE EXITCODE_EXE RESINFO_EXE
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"
BUILD=$(cd "$1" && pwd)
SETUP=$2
STANDIN=${3:-}
EXITCODE=${4:-}
RESINFO=${5:-}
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
# geometry includes the frame Wine draws around the client area, CLIENT_W x
# CLIENT_H pixels (611 x 354 at 100 % scaling).
CLIENT_W=611 CLIENT_H=354
client_origin() { # client_origin WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    local border=$(( (WIDTH - CLIENT_W) / 2 ))
    CX=$(( X + border ))
    CY=$(( Y + HEIGHT - CLIENT_H - border ))
}

# Pixel colour at a point of the window's client area, as "r,g,b".
client_pixel() { # client_pixel WINDOW X Y
    local shot="$SHOTS/pixel.png" px py
    client_origin "$1"
    px=$(( CX + $2 )) py=$(( CY + $3 ))
    import -window root "$shot"
    convert "$shot" -format "%[fx:int(255*p{$px,$py}.r)],%[fx:int(255*p{$px,$py}.g)],%[fx:int(255*p{$px,$py}.b)]" info:
}

# The first message box titled TITLE (a pattern) that opens within 30 s, in BOX.
wait_box() { # wait_box TITLE
    BOX=""
    for _ in $(seq 150); do
        BOX=$(xdotool search --name "$1" 2>/dev/null | head -1 || true)
        [ -n "$BOX" ] && return 0
        sleep 0.2
    done
    return 1
}
# Presses KEY in a message box until it has closed: a key that reaches the box
# before it takes input is lost.
answer_box() { # answer_box BOX KEY
    for _ in $(seq 30); do
        xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
        xdotool key --window "$1" "$2" 2>/dev/null || true
        for _ in $(seq 5); do
            xdotool search --name '.' 2>/dev/null | grep -qx "$1" || return 0
            sleep 0.2
        done
    done
    return 1
}

click_client() { # click_client WINDOW X Y
    client_origin "$1"
    xdotool mousemove --sync $(( CX + $2 )) $(( CY + $3 )) click 1
}

# The prefix's user and the folders its shortcuts go to.
USER_NAME=$(ls "$WINEPREFIX/drive_c/users" | grep -v '^Public$' | head -1)
PROFILE_U=$(win2unix 'C:\users')/$USER_NAME
USER_MENU_W="C:\\users\\$USER_NAME\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu"
USER_MENU_U="$PROFILE_U/AppData/Roaming/Microsoft/Windows/Start Menu"
USER_PROGRAMS_U="$USER_MENU_U/Programs"
USER_DESKTOP_U="$PROFILE_U/Desktop"
USER_STARTUP_U="$USER_MENU_U/Programs/StartUp"
COMMON_MENU_U="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu"
COMMON_DESKTOP_U="$WINEPREFIX/drive_c/users/Public/Desktop"
COMMON_STARTUP_U="$COMMON_MENU_U/Programs/StartUp"
# Where the default program group lands: Programs, which Start lists.
USER_GROUP_U="$USER_PROGRAMS_U/Orvanne/Tempovar"
COMMON_GROUP_U="$COMMON_MENU_U/Programs/Orvanne/Tempovar"

# Runs setup.exe ARGS with no X display at all, standard output and error
# kept in $SHOTS/NAME.out and NAME.err; the exit code goes to RC. A Unix
# shell sees only the low eight bits of a Windows exit code, so the whole
# code comes through exitcode.exe.
# Where 32-bit code runs through an emulator, the launcher itself has been
# seen to die now and then before it started anything: no code, no output.
# The program never ran, so that one case is started again, once, and said.
unattended() { # unattended NAME ARGS...
    local name=$1; shift
    local try wine_rc
    for try in 1 2; do
        rm -f "$SHOTS/$name.code" "$SHOTS/$name.code.note"
        wine_rc=0
        env -u DISPLAY timeout 300 "$WINE" "$EXITCODE" "Z:$SHOTS/$name.code" "Z:$SETUP" "$@" \
            </dev/null >"$SHOTS/$name.out" 2>"$SHOTS/$name.err" || wine_rc=$?
        [ -f "$SHOTS/$name.code" ] || [ -s "$SHOTS/$name.out" ] || [ -s "$SHOTS/$name.err" ] || [ "$try" = 2 ] && break
        echo "warning: $name: Wine ended ($wine_rc) without starting the program; once more" >&2
    done
    [ ! -f "$SHOTS/$name.code.note" ] || echo "warning: $name: $(cat "$SHOTS/$name.code.note")" >&2
    RC=$(tr -d '\r\n' 2>/dev/null <"$SHOTS/$name.code" || echo "none (Wine's exit $wine_rc)")
}
silent() { local name=$1; shift; unattended "$name" --silent "$@"; } # silent NAME ARGS...

# The same with the display: the whole exit code of a windowed run, in RC
# once the process PID has ended (windowed NAME ARGS... &, then wait_code NAME).
windowed() { # windowed NAME ARGS...
    local name=$1; shift
    rm -f "$SHOTS/$name.code"
    exec "$WINE" "$EXITCODE" "Z:$SHOTS/$name.code" "Z:$SETUP" "$@" </dev/null >"$SHOTS/$name.out" 2>"$SHOTS/$name.err"
}
wait_code() { # wait_code NAME SECONDS
    wait_file "$SHOTS/$1.code" "$2" || { RC=none; return 1; }
    RC=$(tr -d '\r\n' <"$SHOTS/$1.code")
}

# The messages of a log file, without their time stamps and line ends.
messages() { tr -d '\r' <"$1" | sed -E 's/^[0-9]{8}-[0-9]{2}:[0-9]{2}:[0-9]{2}:  //'; }

# Value of one field of lnkinfo's report.
lnk_field() { awk -v k="$2" -F'\t*: ' '$1 == "\t" k { print $2; exit }' <<<"$1"; }
