#!/bin/bash
# The real window: Alt+A shows the advanced panel (its navy strip below the
# control area), Alt+C ends the program.
source "$(dirname "$0")/common.sh"
"$WINE" "$SETUP" </dev/null >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
w=$(wait_window) || fail "the setup window did not open"
[ "$(client_pixel "$w" 50 196)" = "0,0,128" ] || fail "the log header should sit right below the control area"
key "$w" alt+a
sleep 1
import -window root "$SHOTS/advanced.png"
[ "$(client_pixel "$w" 50 196)" = "0,0,128" ] || fail "no navy strip of the advanced panel at y=196"
[ "$(client_pixel "$w" 606 230)" != "0,0,128" ] || fail "the advanced panel should lie below its strip"
[ "$(client_pixel "$w" 50 271)" = "0,0,128" ] || fail "the log header should have moved down to y=264"
key "$w" alt+c
wait_exit $pid 20 || fail "Alt+C did not end the program"
echo "window: ok"
