#!/bin/bash
# Runs after runs, as on today's Windows: the default group in Programs
# (which Start lists), an earlier default group outside it tidied away,
# shortcuts a later run no longer asks for removed, an uninstall that leaves
# nothing of ours, the exit codes of a closed window and of other
# installers' silent switches, the Apps & features entry of --register, and
# what is Tempovar's read from the installs' record.
source "$(dirname "$0")/common.sh"
ROOT_W='C:\e2e-rerun'
ROOT_U=$(win2unix "$ROOT_W")
INST_W="$ROOT_W\\Orvanne Works\\Tempovar\\"
INST_U=$(win2unix "$INST_W")
rm -rf "$ROOT_U"
make_demo_payload "$ROOT_U/pac"
PAC=(--sourcepath "$ROOT_W\\pac")
OLD_GROUP_U="$USER_MENU_U/Orvanne"
clear_shortcuts() {
    rm -rf "$OLD_GROUP_U" "$USER_PROGRAMS_U/Orvanne" "$USER_DESKTOP_U/Tempovar.lnk" "$USER_STARTUP_U/Tempovar.lnk"
}
clear_shortcuts
ENTRY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tempovar'
"$WINE" reg delete "$ENTRY" /f /reg:32 >/dev/null 2>&1 || true
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
links() { find "$USER_MENU_U" "$USER_DESKTOP_U" -name '*.lnk' 2>/dev/null | sort; }
[ -z "$(links)" ] || fail "shortcuts before the first run: $(links)"

# (a) A group where earlier versions put it, outside Programs; the next run
# with the default group removes those shortcuts and their empty folders.
silent old "${PAC[@]}" --destination "$INST_W" --group "$USER_MENU_W\\Orvanne\\Tempovar"
[ "$RC" = 0 ] || fail "old group: exit $RC: $(cat "$SHOTS/old.err")"
[ -f "$OLD_GROUP_U/Tempovar/UnInstall Tempovar.lnk" ] || fail "old group: no shortcuts in $OLD_GROUP_U"
silent full "${PAC[@]}" --destination "$INST_W" --register
[ "$RC" = 0 ] || fail "full: exit $RC: $(cat "$SHOTS/full.err")"
[ ! -e "$OLD_GROUP_U" ] || fail "the old group was not tidied away: $(find "$OLD_GROUP_U")"
grep -qF "Removing Shortcut: $USER_MENU_W\\Orvanne\\Tempovar\\Tempovar.lnk  OK" "$INST_U/install.log" ||
    fail "the removal of the old group is not logged"
grep -qF "Removing Folder: $USER_MENU_W\\Orvanne\\  OK" "$INST_U/install.log" || fail "the old parent's removal is not logged"
for l in Tempovar "Lap Timer" "Shift Editor" "Places Editor" "Clock Server" "Tempovar User Guide" "UnInstall Tempovar"; do
    [ -f "$USER_GROUP_U/$l.lnk" ] || fail "no $l.lnk in $USER_GROUP_U"
done
[ -f "$USER_STARTUP_U/Tempovar.lnk" ] && [ -f "$USER_DESKTOP_U/Tempovar.lnk" ] || fail "full: no startup or desktop link"

# (b) The Apps & features entry, every value of it.
"$WINE" reg query "$ENTRY" /reg:32 </dev/null >"$SHOTS/entry.txt" 2>&1 || fail "no entry: $(cat "$SHOTS/entry.txt")"
value() { tr -d '\r' <"$SHOTS/entry.txt" | awk -v k="$1" '$1 == k { $1 = ""; $2 = ""; sub(/^ +/, ""); print; exit }'; }
check_value() { [ "$(value "$1")" = "$2" ] || fail "entry value $1: '$(value "$1")', expected '$2'; $(cat "$SHOTS/entry.txt")"; }
check_value DisplayName Tempovar
check_value DisplayVersion 6.0.0
check_value Publisher "Orvanne Works"
check_value InstallLocation "$INST_W"
check_value DisplayIcon "${INST_W}tempovar.exe,0"
check_value UninstallString "cmd.exe /c \"\"${INST_W}uninstall.bat\" /ask\""
check_value QuietUninstallString "cmd.exe /c \"\"${INST_W}uninstall.bat\"\""
check_value NoModify 0x1
check_value NoRepair 0x1
[[ "$(value EstimatedSize)" =~ ^0x[0-9a-f]+$ ]] || fail "EstimatedSize: $(value EstimatedSize)"
check_value InstallDate "$(date +%Y%m%d)"

# (c) Re-runs with fewer choices remove what they no longer make: a silent
# run without the Startup shortcut, then Go with the desktop box cleared.
silent no-startup "${PAC[@]}" --destination "$INST_W" --no-startup
[ "$RC" = 0 ] || fail "no-startup: exit $RC: $(cat "$SHOTS/no-startup.err")"
[ ! -e "$USER_STARTUP_U/Tempovar.lnk" ] || fail "--no-startup left the Startup shortcut"
grep -qF "Removing Shortcut: " "$INST_U/install.log" || fail "no-startup: the removal is not logged"
[ -f "$USER_DESKTOP_U/Tempovar.lnk" ] || fail "--no-startup removed the desktop shortcut"
"$WINE" "$SETUP" "${PAC[@]}" --destination "$INST_W" --no-group --no-startup </dev/null >/dev/null 2>&1 &
pids+=($!)
w=$(wait_window) || fail "the setup window did not open"
# A click on the desktop box (its square, at 225,138 of the control area):
# where the keyboard focus starts depends on what the session ran before.
xdotool windowactivate --sync "$w" >/dev/null 2>&1 || true
click_client "$w" $((225 + 7)) $((138 + 8))
rm -f "$INST_U/install.log"
press_go "$w" "$INST_U" || fail "no install.log after Go"
key "$w" alt+F4
wait_exit "${pids[-1]}" 30 || fail "the window did not close"
[ ! -e "$USER_DESKTOP_U/Tempovar.lnk" ] || fail "Go with the desktop box cleared left the desktop shortcut"
[ ! -e "$USER_PROGRAMS_U/Orvanne" ] || fail "--no-group left the group: $(find "$USER_PROGRAMS_U/Orvanne")"
[ -z "$(links)" ] || fail "shortcuts after the runs: $(links)"
# The entry an earlier run wrote is still removed by the uninstall.
grep -qF "reg delete \"$ENTRY\" /f /reg:32" <(tr -d '\r' <"$INST_U/uninstall.bat") || fail "the entry's line was dropped"

# (d) The uninstall, run by Wine's cmd: nothing of ours stays. Wine's cmd
# keeps the running script open, so the script's file is only gone once cmd
# ends, and the rmdir of the install folder on the same line meets it still
# there: under Wine the empty install folder and its parent stay, and are
# removed here by hand. Windows' cmd closes the script between lines, so
# there the same line removes both.
"$WINE" cmd /c "${INST_W}uninstall.bat" </dev/null >"$SHOTS/rerun-uninstall.out" 2>&1 || true
left=$(find "$ROOT_U/Orvanne Works" -mindepth 1 2>/dev/null | grep -vxF "${INST_U%/}" || true)
[ -z "$left" ] || fail "uninstall.bat left: $left"
rmdir "$INST_U" "$ROOT_U/Orvanne Works" || fail "more than the empty install folders stayed"
[ -z "$(links)" ] && [ ! -e "$USER_PROGRAMS_U/Orvanne" ] || fail "shortcuts after the uninstall: $(links)"
! "$WINE" reg query "$ENTRY" /reg:32 </dev/null >/dev/null 2>&1 || fail "the uninstall left the Apps & features entry"

# (e) A run without --register writes no entry.
silent unregistered "${PAC[@]}" --destination "$ROOT_W\\plain" --no-group --no-desktop --no-startup
[ "$RC" = 0 ] || fail "unregistered: exit $RC"
! "$WINE" reg query "$ENTRY" /reg:32 </dev/null >/dev/null 2>&1 || fail "a run without --register wrote the entry"
! grep -q "^reg " <(tr -d '\r' <"$ROOT_U/plain/uninstall.bat") || fail "a run without --register names the registry"

# (f) Exit codes, read in full: the window closed without a run ends with
# 1602; another installer's silent switch installs with no window at all.
windowed closed "${PAC[@]}" --destination "$ROOT_W\\never" &
pids+=($!)
w=$(wait_window) || fail "the setup window did not open"
key "$w" alt+F4
wait_code closed 30 || fail "the closed window's code was not written"
[ "$RC" = 1602 ] || fail "window closed without a run: exit $RC, expected 1602"
[ ! -e "$ROOT_U/never" ] || fail "closing the window installed"
for sw in /S /VERYSILENT /qn; do
    unattended "switch" "$sw" "${PAC[@]}" --destination "$ROOT_W\\switch" --no-group --no-desktop --no-startup
    [ "$RC" = 0 ] || fail "$sw with no display: exit $RC: $(cat "$SHOTS/switch.err")"
    [ -f "$ROOT_U/switch/install.log" ] || fail "$sw did not install"
done

# (g) Cancel during a long run: Alt+C asks, Yes stops after the file in
# hand with 1602, and the uninstaller removes what was copied.
make_demo_payload "$ROOT_U/big"
for i in $(seq 3000); do echo "$i" >"$ROOT_U/big/map/tile$i.map"; done
CANCEL_W="$ROOT_W\\cancel\\"
CANCEL_U=$(win2unix "$CANCEL_W")
windowed cancel --sourcepath "$ROOT_W\\big" --destination "$CANCEL_W" --no-group --no-desktop --no-startup &
pids+=($!)
w=$(wait_window) || fail "the setup window did not open"
key "$w" alt+g
wait_file "$CANCEL_U/map/tile1.map" 60 || fail "the run did not get under way"
key "$w" alt+c
wait_box "^setup$" || fail "Alt+C did not ask whether to cancel"
import -window root "$SHOTS/cancel-question.png"
answer_box "$BOX" y || fail "the question does not close with Y"
wait_code cancel 120 || fail "the cancelled run did not end; see $SHOTS/cancel-question.png"
[ "$RC" = 1602 ] || fail "cancelled run: exit $RC, expected 1602"
[ "$(messages "$CANCEL_U/install.log" | tail -1)" = "Install Cancelled" ] || fail "the log does not end with Install Cancelled"
[ ! -e "$CANCEL_U/UserGuide.pdf" ] || fail "the run went on to the end"
"$WINE" cmd /c "${CANCEL_W}uninstall.bat" </dev/null >"$SHOTS/cancel-uninstall.out" 2>&1 || true
left=$(find "$CANCEL_U" -mindepth 1 2>/dev/null || true)
[ -z "$left" ] || fail "the uninstall after a cancel left: $(head -5 <<<"$left")"

# (h) What is ours comes from the installs' record, never from a name:
# another program's install.log beside the user's files is no install.
FOREIGN_U="$ROOT_U/foreign"
mkdir -p "$FOREIGN_U"
echo "another program's log" >"$FOREIGN_U/install.log"
echo "the user's notes" >"$FOREIGN_U/Readme.txt"
silent foreign "${PAC[@]}" --destination "$ROOT_W\\foreign" --no-group --no-desktop --no-startup
[ "$RC" = 1603 ] || fail "another program's install.log: exit $RC, expected 1603"
grep -qF "Will not replace files that Tempovar did not install" "$SHOTS/foreign.err" ||
    fail "another program's install.log: standard error: $(cat "$SHOTS/foreign.err")"
[ "$(cat "$FOREIGN_U/Readme.txt")" = "the user's notes" ] && [ "$(cat "$FOREIGN_U/install.log")" = "another program's log" ] ||
    fail "another program's install.log: a file was changed"

# (i) A fleet install for all users with its entry, then a plain run over it:
# the shortcuts every user shares stay, and the uninstall still removes the
# machine's entry.
FLEET_W="$ROOT_W\\fleet\\"
FLEET_U=$(win2unix "$FLEET_W")
MACHINE_ENTRY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tempovar'
rm -rf "$COMMON_MENU_U/Programs/Orvanne" "$COMMON_DESKTOP_U/Tempovar.lnk" "$COMMON_STARTUP_U/Tempovar.lnk"
silent fleet "${PAC[@]}" --destination "$FLEET_W" --all-users --register
[ "$RC" = 0 ] || fail "fleet install: exit $RC: $(cat "$SHOTS/fleet.err")"
clear_shortcuts
silent plain "${PAC[@]}" --destination "$FLEET_W"
[ "$RC" = 0 ] || fail "plain run over the fleet install: exit $RC: $(cat "$SHOTS/plain.err")"
for l in "$COMMON_GROUP_U/Tempovar.lnk" "$COMMON_DESKTOP_U/Tempovar.lnk" "$COMMON_STARTUP_U/Tempovar.lnk"; do
    [ -f "$l" ] || fail "the plain run removed $l"
done
[ -z "$(links)" ] || fail "the plain run made this user's shortcuts too: $(links)"
grep -qF "reg delete \"$MACHINE_ENTRY\" /f /reg:32 >nul 2>&1" <(tr -d '\r' <"$FLEET_U/uninstall.bat") ||
    fail "the uninstall no longer removes the machine's entry"
"$WINE" cmd /c "${FLEET_W}uninstall.bat" </dev/null >"$SHOTS/fleet-uninstall.out" 2>&1 || true
! "$WINE" reg query "$MACHINE_ENTRY" /reg:32 >/dev/null 2>&1 || fail "the machine's entry stayed after the uninstall"
[ ! -e "$COMMON_DESKTOP_U/Tempovar.lnk" ] || fail "the uninstall left the shared desktop shortcut"

# (j) Moving: an install into B takes over the shortcut A's record lists, and
# the entry is B's; uninstalling A leaves both to B.
clear_shortcuts
for n in A B; do
    silent "move$n" "${PAC[@]}" --destination "$ROOT_W\\move$n\\" --register --no-group --no-startup
    [ "$RC" = 0 ] || fail "install into move$n: exit $RC: $(cat "$SHOTS/move$n.err")"
done
grep -qF "Taking over Shortcut: " "$ROOT_U/moveB/install.log" || fail "B did not take over A's shortcut"
"$WINE" cmd /c "$ROOT_W\\moveA\\uninstall.bat" </dev/null >"$SHOTS/moveA-uninstall.out" 2>&1 || true
[ ! -e "$ROOT_U/moveA/tempovar.exe" ] || fail "A's uninstall left tempovar.exe"
[ -f "$USER_DESKTOP_U/Tempovar.lnk" ] || fail "A's uninstall removed B's desktop shortcut"
"$WINE" reg query "$ENTRY" /v InstallLocation /reg:32 </dev/null 2>&1 | tr -d '\r' | grep -qF "$ROOT_W\\moveB\\" ||
    fail "A's uninstall removed B's entry"
"$WINE" cmd /c "$ROOT_W\\moveB\\uninstall.bat" </dev/null >"$SHOTS/moveB-uninstall.out" 2>&1 || true
! "$WINE" reg query "$ENTRY" /reg:32 </dev/null >/dev/null 2>&1 || fail "B's uninstall left its entry"
[ ! -e "$USER_DESKTOP_U/Tempovar.lnk" ] || fail "B's uninstall left its desktop shortcut"

# (k) A folder whose name holds what cmd would read as a variable: the
# uninstall command, run as a tool runs it from the entry, removes it all.
PCT_W="$ROOT_W\\50%TEMP%off\\"
PCT_U=$(win2unix "$PCT_W")
silent percent "${PAC[@]}" --destination "$PCT_W" --register --no-group --no-desktop --no-startup
[ "$RC" = 0 ] || fail "install into $PCT_W: exit $RC: $(cat "$SHOTS/percent.err")"
"$WINE" reg query "$ENTRY" /v QuietUninstallString /reg:32 </dev/null 2>&1 | tr -d '\r' |
    sed -nE 's/^ +QuietUninstallString +REG_SZ +//p' >"$SHOTS/percent-command.txt"
[ -s "$SHOTS/percent-command.txt" ] || fail "no QuietUninstallString for $PCT_W"
# Apps & features' Uninstall asks first, naming the data; No removes nothing,
# and so does every answer that is not Y: an answer is data, never a command.
"$WINE" reg query "$ENTRY" /v UninstallString /reg:32 </dev/null 2>&1 | tr -d '\r' |
    sed -nE 's/^ +UninstallString +REG_SZ +//p' >"$SHOTS/percent-ask.txt"
for answer in 'n' 'no"' "N\" & echo INJECTED>$ROOT_W\\inj.txt & \"N" '' '""' 'yes'; do
    rm -f "$SHOTS/percent-ask.code"
    printf '%s\r\n' "$answer" | "$WINE" "$EXITCODE" "Z:$SHOTS/percent-ask.code" "@Z:$SHOTS/percent-ask.txt" \
        >"$SHOTS/percent-ask.out" 2>&1 || true
    [ "$(tr -d '\r\n' <"$SHOTS/percent-ask.code")" = 1602 ] ||
        fail "answer [$answer] to the uninstall's question: exit $(cat "$SHOTS/percent-ask.code"): $(tail -3 "$SHOTS/percent-ask.out")"
    grep -qF "Remove Tempovar from $PCT_W, with the data in ${PCT_W}data\? [Y/N]" "$SHOTS/percent-ask.out" ||
        fail "the uninstall's question: $(tail -3 "$SHOTS/percent-ask.out")"
    [ -f "$PCT_U/tempovar.exe" ] && [ -f "$PCT_U/data/data.dat" ] || fail "answer [$answer] removed files"
    [ ! -e "$ROOT_U/inj.txt" ] || fail "answer [$answer] ran a command"
done
rm -f "$SHOTS/percent-uninstall.code"
"$WINE" "$EXITCODE" "Z:$SHOTS/percent-uninstall.code" "@Z:$SHOTS/percent-command.txt" </dev/null \
    >"$SHOTS/percent-uninstall.out" 2>&1 || true
[ "$(tr -d '\r\n' <"$SHOTS/percent-uninstall.code")" = 0 ] ||
    fail "the stored uninstall command ($(cat "$SHOTS/percent-command.txt")): exit $(cat "$SHOTS/percent-uninstall.code"): $(cat "$SHOTS/percent-uninstall.out")"
left=$(find "$PCT_U" -mindepth 1 2>/dev/null || true)
[ -z "$left" ] || fail "the stored uninstall command left: $(head -5 <<<"$left")"
! "$WINE" reg query "$ENTRY" /reg:32 </dev/null >/dev/null 2>&1 || fail "the stored uninstall command left the entry"

# (k2) A folder with "!" in its name, uninstalled by a cmd whose delayed
# expansion is on (as a company's registry setting makes it): removed all.
BANG_W="$ROOT_W\\wow!bang!\\"
BANG_U=$(win2unix "$BANG_W")
silent bang "${PAC[@]}" --destination "$BANG_W" --no-group --no-desktop --no-startup
[ "$RC" = 0 ] || fail "install into $BANG_W: exit $RC: $(cat "$SHOTS/bang.err")"
"$WINE" "$EXITCODE" "Z:$SHOTS/bang-uninstall.code" cmd /v:on /c "${BANG_W}uninstall.bat" </dev/null \
    >"$SHOTS/bang-uninstall.out" 2>&1 || true
[ "$(tr -d '\r\n' <"$SHOTS/bang-uninstall.code")" = 0 ] ||
    fail "uninstall of $BANG_W with delayed expansion: exit $(cat "$SHOTS/bang-uninstall.code"): $(tail -3 "$SHOTS/bang-uninstall.out")"
left=$(find "$BANG_U" -mindepth 1 2>/dev/null || true)
[ -z "$left" ] || fail "the uninstall with delayed expansion left: $(head -5 <<<"$left")"

# (l) An older setup over a newer install: the same program built as 6.1.0
# installs for all users with its entry; this one (6.0.0) then refuses with
# 1638 and changes nothing, by the record, and by the entry it would replace
# for another folder; --allow-downgrade goes on; the same version again and
# a newer one go on as ever.
NEXT="$BUILD/tests/setup_next.exe"
DOWN_W="$ROOT_W\\down\\"
DOWN_U=$(win2unix "$DOWN_W")
QUIET=(--no-group --no-desktop --no-startup --all-users --register)
entry_version() { "$WINE" reg query "$MACHINE_ENTRY" /v DisplayVersion /reg:32 </dev/null 2>/dev/null | tr -d '\r' |
    awk '$1 == "DisplayVersion" { print $3 }'; }
record_version() { tr -d '\r' <"$DOWN_U/install.rec" | sed -n 's/^V\t//p' | tail -1; }
down_sums() { (cd "$DOWN_U" && find . -type f -exec md5sum {} + | sort); }
SETUP=$NEXT silent newer "${PAC[@]}" --destination "$DOWN_W" "${QUIET[@]}"
[ "$RC" = 0 ] || fail "the 6.1.0 build: exit $RC: $(cat "$SHOTS/newer.err")"
[ "$(entry_version)" = 6.1.0 ] && [ "$(record_version)" = 6.1.0 ] ||
    fail "after 6.1.0: entry $(entry_version), record $(record_version)"
before=$(down_sums)
silent older "${PAC[@]}" --destination "$DOWN_W" "${QUIET[@]}"
[ "$RC" = 1638 ] || fail "6.0.0 over 6.1.0: exit $RC, expected 1638: $(cat "$SHOTS/older.err")"
grep -qF "Tempovar 6.1.0 is installed in $DOWN_W: this setup would replace it with the older 6.0.0" "$SHOTS/older.err" ||
    fail "6.0.0 over 6.1.0: standard error: $(cat "$SHOTS/older.err")"
[ "$before" = "$(down_sums)" ] && [ "$(entry_version)" = 6.1.0 ] || fail "6.0.0 over 6.1.0 changed the install or its entry"
silent older-elsewhere "${PAC[@]}" --destination "$ROOT_W\\down2" "${QUIET[@]}"
[ "$RC" = 1638 ] && [ ! -e "$ROOT_U/down2" ] || fail "6.0.0 registering over the 6.1.0 entry: exit $RC, expected 1638"
silent allowed "${PAC[@]}" --destination "$DOWN_W" "${QUIET[@]}" --allow-downgrade
[ "$RC" = 0 ] || fail "--allow-downgrade: exit $RC: $(cat "$SHOTS/allowed.err")"
[ "$(entry_version)" = 6.0.0 ] && [ "$(record_version)" = 6.0.0 ] ||
    fail "after --allow-downgrade: entry $(entry_version), record $(record_version)"
silent repair "${PAC[@]}" --destination "$DOWN_W" "${QUIET[@]}"
[ "$RC" = 0 ] || fail "6.0.0 again: exit $RC: $(cat "$SHOTS/repair.err")"
SETUP=$NEXT silent upgrade "${PAC[@]}" --destination "$DOWN_W" "${QUIET[@]}"
[ "$RC" = 0 ] && [ "$(entry_version)" = 6.1.0 ] || fail "6.1.0 over 6.0.0: exit $RC, entry $(entry_version)"
# The quiet uninstall after these re-runs says nothing on standard error
# but what Wine's cmd, which keeps the script open, says of the last line.
"$WINE" cmd /c "${DOWN_W}uninstall.bat" </dev/null >"$SHOTS/down-uninstall.out" 2>"$SHOTS/down-uninstall.err" || true
! grep -v "^Directory is not empty\.\?$" <(tr -d '\r' <"$SHOTS/down-uninstall.err") | grep -q . ||
    fail "the uninstall after re-runs wrote to standard error: $(cat "$SHOTS/down-uninstall.err")"
[ ! -e "$DOWN_U/tempovar.exe" ] && [ -z "$(entry_version)" ] || fail "the uninstall left the install or its entry"
echo "rerun: ok"
