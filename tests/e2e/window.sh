#!/bin/bash
# The real window: Alt+A shows the advanced panel (its navy strip below the
# control area), Alt+C ends the program; during a long run a drag of the
# caption moves the window while the copies go on.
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

# A drag of the caption during a run of 6,000 more files: the window follows
# the mouse, the files are still being copied while the button is held (the
# drag's loop holds the window's thread, not the copies), the run completes.
ROOT_W='C:\e2e-window'
ROOT_U=$(win2unix "$ROOT_W")
INST_U="$ROOT_U/inst"
rm -rf "$ROOT_U"
make_demo_payload "$ROOT_U/pac"
mkdir -p "$ROOT_U/pac/map"
FILES=6000 # enough for the drag to fall inside the run on a fast machine too
for i in $(seq $FILES); do echo "tile $i" >"$ROOT_U/pac/map/tile$i.map"; done
"$WINE" "$SETUP" --sourcepath "$ROOT_W\\pac" --destination "$ROOT_W\\inst\\" --no-desktop --no-startup --no-group \
    </dev/null >/dev/null 2>&1 &
pid=$!
w=$(wait_window) || fail "the setup window did not open for the long run"
copied() { find "$INST_U/map" -name 'tile*.map' 2>/dev/null | wc -l; }
key "$w" alt+g
for _ in $(seq 600); do [ "$(copied)" -ge 20 ] && break; sleep 0.1; done
eval "$(xdotool getwindowgeometry --shell "$w")"
x0=$X y0=$Y
xdotool mousemove $((X + 150)) $((Y + 10)) mousedown 1
held=$(copied)
xdotool mousemove $((X + 200)) $((Y + 40))
xdotool mousemove $((X + 250)) $((Y + 70))
# While the button is held the window follows and the copies go on: both
# are waited for (a busy or emulated machine takes its time), then released.
followed=no went_on=no
for _ in $(seq 100); do
    [ "$(copied)" -gt "$held" ] && went_on=yes
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$X" -eq $((x0 + 100)) ] && [ "$Y" -eq $((y0 + 60)) ] && followed=yes
    [ $went_on = yes ] && [ $followed = yes ] && break
    sleep 0.1
done
during=$(copied) X1=$X Y1=$Y
xdotool mouseup 1
eval "$(xdotool getwindowgeometry --shell "$w")"
echo "dragged during the run: from $x0,$y0 to $X1,$Y1 while held, $X,$Y after the release;" \
     "$held files copied at the press, $during while held"
[ "$held" -lt $FILES ] || fail "the run had ended before the drag ($held files)"
[ $followed = yes ] ||
    fail "the window did not follow the drag: from $x0,$y0 to $X1,$Y1 (expected $((x0 + 100)),$((y0 + 60)))"
[ "$X" -eq $((x0 + 100)) ] && [ "$Y" -eq $((y0 + 60)) ] ||
    fail "the window did not stay where it was dropped: $X,$Y (expected $((x0 + 100)),$((y0 + 60)))"
[ "$went_on" = yes ] || fail "no file was copied while the caption was held ($held)"
wait_file "$INST_U/install.log" 300 || fail "the run did not complete after the drag"
[ "$(copied)" -eq $FILES ] || fail "$(copied) of $FILES files copied"
# Just Quit, once the window has come to its end state after the log.
just_quit() { # just_quit WHEN
    for _ in $(seq 15); do
        key "$w" alt+j 2>/dev/null || true
        wait_exit $pid 2 && return 0
    done
    fail "Just Quit did not end the program $1"
}
just_quit "after the drag"

# The same run again, photographed at about 10, 50 and 90 % of the copies:
# the bar in place of the two boxes grows, the status line counts.
rm -rf "$INST_U"
"$WINE" "$SETUP" --sourcepath "$ROOT_W\\pac" --destination "$ROOT_W\\inst\\" --no-desktop --no-startup --no-group \
    </dev/null >/dev/null 2>&1 &
pid=$!
w=$(wait_window) || fail "the setup window did not open for the photographed run"
# The bar's filled width: along its middle row, the pixels that differ from
# its empty right end.
filled() { # filled SHOT
    local y=$((CY + 125)) x=$((CX + 227))
    convert "$1" -crop 365x1+$x+$y -depth 8 txt:- | awk 'NR > 1 { c[NR] = $3 } END {
        empty = c[NR]; n = 0; for (i = 2; i < NR; i++) if (c[i] != empty) n++; print n }'
}
key "$w" alt+g
# Alt+Space opens the window's menu during the run (a window of setup's
# besides the main one); Move in it starts a move, which a click ends (as it
# ends the menu's loop; a click during a run is dropped otherwise, and at the
# end it falls on the title picture), and the run goes on to its end.
others() { xdotool search --onlyvisible --classname setup.exe 2>/dev/null | grep -vx "$w" | wc -l; }
menu_move() {
    eval "$(xdotool getwindowgeometry --shell "$w")"
    xm=$X
    key "$w" alt+space
    menu=no
    for _ in $(seq 100); do [ "$(others)" -gt 0 ] && { menu=yes; break; }; sleep 0.1; done
    [ $menu = yes ] || fail "Alt+Space opened no menu during the run"
    # The keys go to the window (as the menu's loop reads them from its
    # thread), not to whatever X has focused.
    xdotool key --window "$w" m
    for _ in $(seq 50); do [ "$(others)" -eq 0 ] && break; sleep 0.1; done
    if [ "$(others)" -gt 0 ]; then
        echo "M did not reach the window's menu; closed with Escape instead"
        xdotool key --window "$w" Escape
        for _ in $(seq 50); do [ "$(others)" -eq 0 ] && break; sleep 0.1; done
        [ "$(others)" -eq 0 ] || fail "the window's menu did not close"
    fi
    xdotool key --window "$w" Right Right Right
    client_origin "$w"
    xdotool mousemove $((CX + 100)) $((CY + 100)) click 1
    eval "$(xdotool getwindowgeometry --shell "$w")"
    echo "Alt+Space, M, Right x3 during the run: the window went from x=$xm to x=$X"
}
declare -A fill
prev=0
for pct in 10 50 90; do
    for _ in $(seq 1200); do [ "$(copied)" -ge $((FILES * pct / 100)) ] && break; sleep 0.05; done
    # The bar shows what was copied at most every 100 ms: a few looks.
    for _ in $(seq 20); do
        client_origin "$w"
        import -window root "$SHOTS/run-$pct.png"
        fill[$pct]=$(filled "$SHOTS/run-$pct.png")
        [ "${fill[$pct]}" -gt "$prev" ] && break
        sleep 0.1
    done
    prev=${fill[$pct]}
    [ $pct = 50 ] && menu_move
done
echo "the bar at about 10, 50 and 90 % of the copies: ${fill[10]}, ${fill[50]} and ${fill[90]} px filled"
[ "${fill[10]}" -lt "${fill[50]}" ] && [ "${fill[50]}" -lt "${fill[90]}" ] ||
    fail "the bar did not grow during the run: ${fill[10]}, ${fill[50]}, ${fill[90]} px (see $SHOTS/run-*.png)"
cmp -s "$SHOTS/run-10.png" "$SHOTS/run-90.png" && fail "the window looked the same at 10 and 90 %"
wait_file "$INST_U/install.log" 300 || fail "the photographed run did not complete"
just_quit "after the photographed run"

# A character the code page lacks, typed and then pasted into Tempovar
# Location: the field holds it as written, Go refuses it with a box, and
# nothing is made, neither that folder nor a look-alike of it.
CLIPBOARD="$BUILD/tests/set-clipboard.exe"
rm -rf "$INST_U"
"$WINE" "$SETUP" --sourcepath "$ROOT_W\\pac" --destination "$ROOT_W\\plain\\" --no-desktop --no-startup \
    --no-group </dev/null >/dev/null 2>&1 &
pid=$!
w=$(wait_window) || fail "the setup window did not open for the typed folder"
key "$w" alt+a # the panel opens with the focus in Tempovar Location
for how in typed pasted; do
    key "$w" End shift+Home BackSpace
    if [ $how = typed ]; then
        xdotool type --window "$w" --delay 50 'C:\e2e-window\Ωmega'
    else
        "$WINE" "$CLIPBOARD" 'C:\e2e-window\Ωmega' || fail "the clipboard could not be set"
        key "$w" ctrl+v
    fi
    key "$w" alt+g
    wait_box "^setup$" || fail "Go with a $how Ω in the folder field showed no box"
    answer_box "$BOX" Return
    made=$(ls "$ROOT_U")
    [ "$made" = pac ] || fail "Go with a $how Ω made folders: $made"
done
key "$w" Escape
wait_exit $pid 20 || fail "Escape did not end the program after the refused folders"
rm -rf "$ROOT_U"
echo "window: ok"
