#!/bin/bash
# The window at 100, 125, 150, 175 and 200 % scaling (Wine's LogPixels, which
# the program sees as the monitor's dpi): it takes its size for the dpi, the
# headers and panels sit where the scaled layout puts them, and a picture of
# each state is kept (e2e-shots/dpi-N.png, dpi-N-advanced.png). Where the
# build has the window tests (x86_64), the window's own check runs at each dpi
# too: no text cut, no controls overlapping, in every state.
source "$(dirname "$0")/common.sh"
WINDOW_TESTS="$BUILD/tests/window_tests.exe"
trap 'set_dpi 96' EXIT
scale() { echo $(( ($1 * $2 + 48) / 96 )); } # as Windows' MulDiv rounds

# Waits up to 10 s for the client pixel to turn navy; SEEN holds what was there last.
wait_navy() { # wait_navy WINDOW X Y
    for _ in $(seq 50); do
        SEEN=$(client_pixel "$@")
        [ "$SEEN" = "0,0,128" ] && return 0
        sleep 0.2
    done
    return 1
}

for dpi in 96 120 144 168 192; do
    set_dpi "$dpi"
    CLIENT_W=$(scale 611 "$dpi") CLIENT_H=$(scale 354 "$dpi")
    if [ -f "$WINDOW_TESTS" ]; then
        out="$SHOTS/dpi-$dpi-check.txt"
        "$WINE" "$WINDOW_TESTS" --gtest_filter='RunFixture.NothingIsCutOrOverlapsAtTheScreensDpiInAnyState' \
            </dev/null >"$out" 2>&1 || { cat "$out"; fail "the window's own check failed at $dpi dpi"; }
        grep -q "^dpi $dpi, Completed" "$out" || { cat "$out"; fail "the check did not run at $dpi dpi"; }
        grep "^dpi $dpi" "$out"
    fi
    "$WINE" "$SETUP" </dev/null >/dev/null 2>&1 &
    pid=$!
    w=$(wait_window) || fail "the setup window did not open at $dpi dpi"
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$WIDTH" -ge "$CLIENT_W" ] && [ "$(( WIDTH - CLIENT_W ))" -lt 40 ] && [ "$HEIGHT" -ge "$CLIENT_H" ] ||
        fail "at $dpi dpi the window is ${WIDTH}x$HEIGHT with its frame; its client area should be ${CLIENT_W}x$CLIENT_H"
    x=$(scale 50 "$dpi")
    wait_navy "$w" "$x" "$(scale 196 "$dpi")" ||
        fail "at $dpi dpi the log header should sit right below the control area (seen: $SEEN)"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$SHOTS/dpi-$dpi.png"
    key "$w" alt+a
    wait_navy "$w" "$x" "$(scale 271 "$dpi")" ||
        fail "at $dpi dpi the log header should have moved down (seen: $SEEN)"
    wait_navy "$w" "$x" "$(scale 196 "$dpi")" || fail "at $dpi dpi no advanced panel's strip (seen: $SEEN)"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$SHOTS/dpi-$dpi-advanced.png"
    key "$w" alt+c
    wait_exit $pid 30 || fail "Alt+C did not end the program at $dpi dpi"
    echo "dpi $dpi: window ${WIDTH}x$HEIGHT, $SHOTS/dpi-$dpi.png"
done
# A screen of 1024 x 768 (a Wine desktop of that size) at 175 and 200 %: the
# window cannot have its full size there; it is drawn at the largest step
# that fits, inside the work area, and the window's own check finds nothing
# cut in any state.
if [ -f "$WINDOW_TESTS" ]; then
    for dpi in 168 192; do
        set_dpi "$dpi"
        out="$SHOTS/dpi-$dpi-1024x768.txt"
        # explorer ends with 0 whatever the program did: the verdict is read.
        "$WINE" explorer "/desktop=e2e1024,1024x768" "$WINDOW_TESTS" \
            --gtest_filter='RunFixture.NothingIsCutOrOverlapsAtTheScreensDpiInAnyState' </dev/null >"$out" 2>&1
        grep -q '^\[  PASSED  \] 1 test' "$out" ||
            { cat "$out"; fail "the window's own check failed on a 1024x768 screen at $dpi dpi"; }
        grep -q "^work area 1024x768 at the monitor's $dpi dpi: the window at 144 dpi" "$out" ||
            { cat "$out"; fail "on a 1024x768 screen at $dpi dpi the window should be drawn at 144 dpi"; }
        grep -E "^(work area|dpi)" "$out"
    done
fi
echo "dpi: ok"
