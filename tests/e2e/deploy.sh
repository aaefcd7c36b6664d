#!/bin/bash
# Unattended runs of the real setup.exe: --silent with no X display installs
# what Go installs; the exit codes fleet tools act on; --all-users and --no-*
# shortcuts; --passive opens the window and closes it by itself.
source "$(dirname "$0")/common.sh"
ROOT_W='C:\e2e-deploy'
ROOT_U=$(win2unix "$ROOT_W")
rm -rf "$ROOT_U"
make_demo_payload "$ROOT_U/pac"
cp "$STANDIN" "$ROOT_U/pac/tempovar.exe"
inst_w() { printf '%s\\%s\\' "$ROOT_W" "$1"; }
NO_LINKS=(--no-desktop --no-startup --no-group)
inst_u() { win2unix "$(inst_w "$1")"; }
clear_user_shortcuts() { rm -rf "$USER_PROGRAMS_U/Orvanne" "$USER_DESKTOP_U/Tempovar.lnk" "$USER_STARTUP_U/Tempovar.lnk"; }
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT

# (a) Go through the window and --silent, into two folders: the same script
# and the same log, but for the folder, and the log on standard output.
clear_user_shortcuts
"$WINE" "$SETUP" --sourcepath "$ROOT_W\\pac" --destination "$(inst_w go)" </dev/null >/dev/null 2>&1 &
pids+=($!)
w=$(wait_window) || fail "the setup window did not open"
press_go "$w" "$(inst_u go)" || fail "no install.log after Go"
key "$w" alt+F4
wait_exit "${pids[-1]}" 30 || fail "the window did not close"
clear_user_shortcuts # the same start for both runs: the group's parent is made anew
silent same --sourcepath "$ROOT_W\\pac" --destination "$(inst_w silent)"
[ "$RC" -eq 0 ] || fail "silent run: exit $RC: $(cat "$SHOTS/same.err")"
go_w=$(inst_w go) silent_w=$(inst_w silent)
as_silent() { tr -d '\r' <"$1" | sed "s|${go_w//\\/\\\\}|${silent_w//\\/\\\\}|g"; }
diff <(as_silent "$(inst_u go)/uninstall.bat") <(tr -d '\r' <"$(inst_u silent)/uninstall.bat") ||
    fail "the silent run's uninstall.bat differs from Go's"
[ "$(tr -d '\r' <"$(inst_u silent)/uninstall.bat" | wc -l)" -eq 46 ] || fail "uninstall.bat is not 46 lines"
diff <(as_silent "$(inst_u go)/install.log" | sed -E 's/^[0-9]{8}-[0-9:]{8}:  //') <(messages "$(inst_u silent)/install.log") ||
    fail "the silent run's log differs from Go's"
diff <(tr -d '\r' <"$(inst_u silent)/install.log") <(tr -d '\r' <"$SHOTS/same.out") ||
    fail "standard output should carry the log lines"
[ ! -s "$SHOTS/same.err" ] || fail "a run that worked wrote to standard error: $(cat "$SHOTS/same.err")"

# (b) Exit codes. Each case: name, expected code, arguments after --silent.
mkdir -p "$ROOT_U/partial" && cp -r "$ROOT_U/pac/." "$ROOT_U/partial/" && rm "$ROOT_U/partial/tvlib.dll"
echo "a file" >"$ROOT_U/blocker"
check_code() { # check_code NAME EXPECTED ARGS...
    local name=$1 want=$2; shift 2
    silent "$name" "$@"
    [ "$RC" -eq "$want" ] || fail "$name: exit $RC, expected $want; stderr: $(cat "$SHOTS/$name.err")"
    # Every code but 0 comes with its reason on standard error.
    [ "$want" -eq 0 ] || [ -s "$SHOTS/$name.err" ] || fail "$name: exit $RC with nothing on standard error"
}
check_code no-payload 1612 --sourcepath "$ROOT_W\\nopac" --destination "$(inst_w a)" --log "$ROOT_W\\no-payload.log"
[ ! -e "$(inst_u a)" ] || fail "no-payload: the install folder was created"
grep -q "Installation files not found" "$ROOT_U/no-payload.log" || fail "no-payload: the log does not say why"
check_code unknown-arg 1639 --sourcepath "$ROOT_W\\pac" --destination "$(inst_w a)" --bogus
[ ! -e "$(inst_u a)" ] || fail "unknown-arg: the install folder was created"
grep -q -- "--bogus" "$SHOTS/unknown-arg.err" || fail "unknown-arg: standard error does not name it"
# Read as written, never as look-alikes of the code page: a fullwidth quote
# is no quote (one argument, not three options), "∕", "＼" and "Ω" no "/",
# "\\" or "O".
for name in 'inj＂ --register --no-desktop＂' 'a∕b' 'a＼b' 'Ωmega'; do
    check_code best-fit 1639 --sourcepath "$ROOT_W\\pac" --destination "$ROOT_W\\r\\$name"
    grep -q "cannot read it as written" "$SHOTS/best-fit.err" || fail "best-fit $name: $(cat "$SHOTS/best-fit.err")"
    [ ! -e "$ROOT_U/r" ] || fail "best-fit $name: made $(find "$ROOT_U/r")"
done
check_code both-modes 1639 --passive --destination "$(inst_w a)"
check_code no-value 1639 --destination "$(inst_w a)" --log
check_code bad-folder 1603 --sourcepath "$ROOT_W\\pac" --destination "$ROOT_W\\blocker\\inst" --log "$ROOT_W\\bad-folder.log"
[ "$(messages "$ROOT_U/bad-folder.log" | tail -2 | head -1)" = "Install Terminated!" ] || fail "bad-folder: --log lacks Install Terminated!"
# Folder texts Windows cannot make as they stand, in either field: each run
# ends at once with its reason, and makes nothing.
n=0
while IFS='|' read -r option text why; do
    n=$((n + 1))
    if [ "$option" = --destination ]; then
        args=(--destination "$text" "${NO_LINKS[@]}")
    else
        args=(--destination "$(inst_w "text$n")" --group "$text" --no-desktop --no-startup)
    fi
    check_code "folder-text-$n" 1603 --sourcepath "$ROOT_W\\pac" "${args[@]}"
    tr -d '\r' <"$SHOTS/folder-text-$n.err" | grep -qxF -- "$why" ||
        fail "folder-text-$n ($option $text): standard error: $(cat "$SHOTS/folder-text-$n.err")"
    [ ! -e "$(inst_u "text$n")" ] && [ ! -e "$ROOT_U/colon v6" ] && [ ! -e "$ROOT_U/menu" ] && [ ! -e "$ROOT_U/abc" ] ||
        fail "folder-text-$n ($option $text): a folder was made"
done <<'CASES'
--destination|C:\e2e-deploy\colon v6:beta|Could not create C:\e2e-deploy\colon v6:beta\ - Install Terminated!
--destination|C:\e2e-deploy\colon v6:|Could not create C:\e2e-deploy\colon v6:\ - Install Terminated!
--destination|C:|Will not install into the root of a drive: C:\ - Install Terminated!
--destination|\\?\C:|Will not install into the root of a drive: C:\ - Install Terminated!
--destination|\\server|Could not create \\server\ - Install Terminated!
--destination|\\server\share|Will not install into the root of a drive: \\server\share\ - Install Terminated!
--group|C:\e2e-deploy\menu v6:beta|Could not create C:\e2e-deploy\menu v6:beta\ - Install Terminated!
--group|C:\e2e-deploy\menu:|Could not create C:\e2e-deploy\menu:\ - Install Terminated!
--group|\\server|Could not create \\server\ - Install Terminated!
--group|C:|Will not use this folder as the program group: C:\
--destination|C:\e2e-deploy\abc.|Could not create C:\e2e-deploy\abc.\ - Install Terminated!
--group|C:\e2e-deploy\menu.|Could not create C:\e2e-deploy\menu.\ - Install Terminated!
CASES
check_code partial-payload 1603 --sourcepath "$ROOT_W\\partial" --destination "$(inst_w partial-inst)"
[ "$(messages "$(inst_u partial-inst)/install.log" | tail -1)" = "Finished Install" ] || fail "partial-payload: did not finish"
# A payload without one of its folders is incomplete.
mkdir -p "$ROOT_U/nosounds" && cp -r "$ROOT_U/pac/." "$ROOT_U/nosounds/" && rm -r "$ROOT_U/nosounds/sounds"
check_code no-sounds 1603 --sourcepath "$ROOT_W\\nosounds" --destination "$(inst_w nosounds-inst)" "${NO_LINKS[@]}"
grep -qF "1 payload folder(s) not found" "$SHOTS/no-sounds.err" && ! grep -qF "could not be copied" "$SHOTS/no-sounds.err" ||
    fail "no-sounds: standard error: $(cat "$SHOTS/no-sounds.err")"
# A group on a drive that does not exist: its shortcuts are not made, and
# the script names none of them.
check_code missing-group-drive 1603 --sourcepath "$ROOT_W\\pac" --destination "$(inst_w qgroup)" --group 'Q:\Menu' \
    --no-desktop --no-startup
grep -qF "7 shortcut(s) could not be made" "$SHOTS/missing-group-drive.err" ||
    fail "missing-group-drive: standard error: $(cat "$SHOTS/missing-group-drive.err")"
! grep -qi '\.lnk' "$(inst_u qgroup)/uninstall.bat" || fail "missing-group-drive: the script names links that do not exist"
# --log: its missing folders are made; a log that cannot be written stops
# the run before anything changes; a log onto a file the run writes too.
# A retry appends to the log: each run between its version and command line
# and its exit code.
check_code log-new-folder 1612 --sourcepath "$ROOT_W\\nopac" --destination "$(inst_w logged)" "${NO_LINKS[@]}" \
    --log "$ROOT_W\\Orvanne Works\\logs\\setup.log"
check_code log-retry 0 --sourcepath "$ROOT_W\\pac" --destination "$(inst_w logged)" "${NO_LINKS[@]}" \
    --log "$ROOT_W\\Orvanne Works\\logs\\setup.log"
messages "$ROOT_U/Orvanne Works/logs/setup.log" | grep -E "^Tempovar setup|^Exit code|^Installation files not found|^Finished" \
    >"$SHOTS/log-retry.txt"
printf '%s\n' "Tempovar setup 6.0.0, command line: Z:$SETUP --silent --sourcepath $ROOT_W\\nopac" \
    "Installation files not found: $ROOT_W\\nopac\\tempovar.exe" "Exit code: 1612" \
    "Tempovar setup 6.0.0, command line: Z:$SETUP --silent --sourcepath $ROOT_W\\pac" "Finished Install" "Exit code: 0" |
    diff - <(sed -E 's/( --sourcepath [^ ]*) .*/\1/' "$SHOTS/log-retry.txt") || fail "log-retry: the appended log differs"
check_code log-missing-drive 1622 --sourcepath "$ROOT_W\\pac" --destination "$(inst_w nolog)" --log 'Q:\setup.log'
[ ! -e "$(inst_u nolog)" ] || fail "log-missing-drive: the install folder was created"
check_code log-is-folder 1622 --sourcepath "$ROOT_W\\pac" --destination "$(inst_w nolog)" --log "$ROOT_W\\pac"
cp "$(inst_u logged)/uninstall.bat" "$SHOTS/script-before"
check_code log-onto-script 1639 --sourcepath "$ROOT_W\\pac" --destination "$(inst_w logged)" "${NO_LINKS[@]}" \
    --log "$(inst_w logged)uninstall.bat"
cmp -s "$SHOTS/script-before" "$(inst_u logged)/uninstall.bat" || fail "log-onto-script: uninstall.bat changed"
# Nor another install's record or script, under any spelling.
cp "$(inst_u logged)/install.rec" "$SHOTS/record-before"
for log in "$(inst_w logged)INSTALL.REC" "$(inst_w logged)uninstall.bat"; do
    check_code log-onto-other 1639 --sourcepath "$ROOT_W\\pac" --destination "$(inst_w other)" "${NO_LINKS[@]}" --log "$log"
    grep -qF "The log file would replace setup's own file of an install: $log" "$SHOTS/log-onto-other.err" ||
        fail "log-onto-other $log: $(cat "$SHOTS/log-onto-other.err")"
done
cmp -s "$SHOTS/record-before" "$(inst_u logged)/install.rec" || fail "log-onto-other: the other install's record changed"
cmp -s "$SHOTS/script-before" "$(inst_u logged)/uninstall.bat" || fail "log-onto-other: the other install's script changed"
[ ! -e "$(inst_u other)" ] || fail "log-onto-other: the install folder was made"
# The switches deployment tools add to the unattended ones: accepted, the
# log switches as --log; anything else is still refused.
companion() { # companion NAME LOG ARGS...: 0, the log written when LOG is given
    local name=$1 log=$2; shift 2
    unattended "$name" --sourcepath "$ROOT_W\\pac" --destination "$(inst_w companion)" "${NO_LINKS[@]}" "$@"
    [ "$RC" -eq 0 ] || fail "$name: exit $RC: $(cat "$SHOTS/$name.err")"
    [ -z "$log" ] || grep -q "^Exit code: 0" <(messages "$(win2unix "$log")") || fail "$name: no log in $log"
}
companion nsis-norestart "" /S /norestart
grep -qF "Accepted /norestart: setup never restarts Windows" "$SHOTS/nsis-norestart.out" || fail "/norestart not logged"
companion msi-norestart "" /qn /norestart
companion inno "" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART
grep -qF "Accepted /SUPPRESSMSGBOXES: an unattended run shows no message box" "$SHOTS/inno.out" ||
    fail "/SUPPRESSMSGBOXES not logged"
companion inno-log "$ROOT_W\\c1.log" --silent "/LOG=$ROOT_W\\c1.log"
companion inno-log-quoted "$ROOT_W\\logs a\\c2.log" /VERYSILENT "/LOG=$ROOT_W\\logs a\\c2.log"
companion msi-log "$ROOT_W\\c3.log" /qn /l*v "$ROOT_W\\c3.log" /norestart
companion log-switch "$ROOT_W\\c4.log" /qn /log "$ROOT_W\\c4.log"
check_code forcerestart 1639 --destination "$(inst_w companion)" /forcerestart
# A value forgotten before the next option.
check_code forgotten-value 1639 --sourcepath "$ROOT_W\\pac" --destination --no-group
[ ! -e "$ROOT_U/--no-group" ] && [ ! -e "$(win2unix 'C:\windows\system32')/--no-group" ] || fail "forgotten-value installed"
# An empty --sourcepath reads the payload from the working folder.
cd "$ROOT_U/pac"
check_code empty-sourcepath 0 --destination "$(inst_w fromcwd)" "${NO_LINKS[@]}" --sourcepath ""
cd - >/dev/null
[ -f "$(inst_u fromcwd)/tempovar.exe" ] || fail "empty-sourcepath: nothing installed"

# Tempovar running from the install folder: 32, and no installed file changes.
# Its copies are counted by the Windows path Wine's processes carry (not
# Wine's own launcher, start.exe, which names it too under WoW64).
RUNNING='e2e-deploy.silent.tempovar\.exe'
tempovar_count() { pgrep -fa "$RUNNING" | grep -vc ' start\.exe ' || true; }
tempovar_gone() { for _ in $(seq 100); do [ "$(tempovar_count)" = 0 ] && return 0; sleep 0.2; done; return 1; }
(cd "$(inst_u silent)" && rm -f started.txt && exec "$WINE" "$(inst_w silent)tempovar.exe" --wait) </dev/null >/dev/null 2>&1 &
pids+=($!)
wait_file "$(inst_u silent)/started.txt" 60 || fail "the installed tempovar.exe did not start"
sums() { (cd "$(inst_u silent)" && find . -type f -exec md5sum {} + | sort); }
before=$(sums)
check_code in-use 32 --sourcepath "$ROOT_W\\pac" --destination "$(inst_w silent)"
grep -qF "$(inst_w silent)tempovar.exe" "$SHOTS/in-use.err" || fail "in-use: standard error does not name the file"
grep -qF "File in use" "$SHOTS/in-use.out" || fail "in-use: the log does not name the file"
[ "$before" = "$(sums)" ] || fail "in-use: installed files changed"
# The uninstall meanwhile: it stops before it removes anything, says why,
# and ends with 32; once Tempovar has ended, it removes everything.
uninstall_silent() { # uninstall_silent NAME: the code in RC
    rm -f "$SHOTS/$1.code"
    "$WINE" "$EXITCODE" "Z:$SHOTS/$1.code" cmd /c "$(inst_w silent)uninstall.bat" </dev/null >"$SHOTS/$1.out" 2>&1 || true
    RC=$(tr -d '\r\n' <"$SHOTS/$1.code" 2>/dev/null || echo "none")
}
uninstall_silent uninstall-in-use
[ "$RC" = 32 ] || fail "uninstall while Tempovar runs: exit $RC, expected 32: $(tail -3 "$SHOTS/uninstall-in-use.out")"
grep -qF "$(inst_w silent)tempovar.exe\" could not be removed: close the program that holds it" "$SHOTS/uninstall-in-use.out" ||
    fail "uninstall while Tempovar runs does not say why: $(tail -3 "$SHOTS/uninstall-in-use.out")"
[ "$before" = "$(sums)" ] || fail "uninstall while Tempovar runs: installed files changed"
[ -f "$USER_DESKTOP_U/Tempovar.lnk" ] || fail "uninstall while Tempovar runs removed the desktop shortcut"
# --close-applications: Tempovar is asked to close, the install goes on, and
# Tempovar is started again from the install folder.
touch "$(inst_u silent)/keep-running"
rm -f "$(inst_u silent)/started.txt" "$(inst_u silent)/closed.txt"
check_code close-apps 0 --sourcepath "$ROOT_W\\pac" --destination "$(inst_w silent)" --close-applications
grep -qF "Closing $(inst_w silent)tempovar.exe (running, process " "$SHOTS/close-apps.out" &&
    grep -qF "Starting again: $(inst_w silent)tempovar.exe  OK" "$SHOTS/close-apps.out" ||
    fail "close-apps: the log: $(grep -E "Closing|Starting again|Still" "$SHOTS/close-apps.out")"
[ -f "$(inst_u silent)/closed.txt" ] || fail "close-apps: Tempovar was not asked to close"
wait_exit "${pids[-1]}" 30 || fail "close-apps: the first Tempovar still runs"
wait_file "$(inst_u silent)/started.txt" 60 || fail "close-apps: Tempovar was not started again"
check_code in-use-again 32 --sourcepath "$ROOT_W\\pac" --destination "$(inst_w silent)"
rm "$(inst_u silent)/keep-running"
"$WINE" taskkill /f /im tempovar.exe >/dev/null 2>&1 || true
tempovar_gone || fail "Tempovar did not end: $(pgrep -fa "$RUNNING")"
# Started again as it ran: with its arguments, in its working folder.
WORK_U="$ROOT_U/work"
mkdir -p "$WORK_U"
(cd "$WORK_U" && exec "$WINE" "$(inst_w silent)tempovar.exe" --wait --profile "a b") </dev/null >/dev/null 2>&1 &
pids+=($!)
wait_file "$WORK_U/arguments.txt" 60 || fail "the stand-in did not start in $WORK_U"
mv "$WORK_U/arguments.txt" "$SHOTS/arguments-first.txt"
check_code close-args 0 --sourcepath "$ROOT_W\\pac" --destination "$(inst_w silent)" --close-applications
wait_file "$WORK_U/arguments.txt" 60 || fail "close-args: not started again in its working folder"
cmp -s "$SHOTS/arguments-first.txt" "$WORK_U/arguments.txt" ||
    fail "close-args: started again with '$(cat "$WORK_U/arguments.txt")', ran with '$(cat "$SHOTS/arguments-first.txt")'"
"$WINE" taskkill /f /im tempovar.exe >/dev/null 2>&1 || true
tempovar_gone || fail "close-args: Tempovar did not end: $(pgrep -fa "$RUNNING")"
# One that ignores the request: each try ends 32 after its wait and starts
# nothing, so the retries deployment tools make leave the one copy.
(cd "$WORK_U" && exec "$WINE" "$(inst_w silent)tempovar.exe" --wait --ignore-close) </dev/null >/dev/null 2>&1 &
pids+=($!)
wait_file "$WORK_U/arguments.txt" 60 || fail "the hanging stand-in did not start"
for try in 1 2; do
    check_code "hung-$try" 32 --sourcepath "$ROOT_W\\pac" --destination "$(inst_w silent)" --close-applications
    grep -qF "Not starting again: $(inst_w silent)tempovar.exe is still running" "$SHOTS/hung-$try.out" ||
        fail "hung-$try: the log: $(grep -E "Closing|Starting again|Still" "$SHOTS/hung-$try.out")"
    [ "$(tempovar_count)" = 1 ] || fail "after try $try: $(pgrep -fa "$RUNNING"); of all: $(pgrep -fa tempovar)"
done
echo "copies of Tempovar running after two tries: $(tempovar_count)"
"$WINE" taskkill /f /im tempovar.exe >/dev/null 2>&1 || true
tempovar_gone || fail "the hanging stand-in did not end"
# Not ours under the name of one of ours: Wine's cmd.exe copied over
# tvsync.exe, run from another folder with a command of its own that ends by
# itself. The run waits for it like any holder, but no request reached it:
# Tempovar's new tvsync.exe is not started with its command line.
PLANT_U="$ROOT_U/plant"
mkdir -p "$PLANT_U"
cp "$WINEPREFIX/drive_c/windows/system32/cmd.exe" "$(inst_u silent)/tvsync.exe"
(cd "$PLANT_U" && exec "$WINE" "$(inst_w silent)tvsync.exe" /c "ping -n 9 127.0.0.1 >nul & echo planted-ran>planted.txt") \
    </dev/null >/dev/null 2>&1 &
pids+=($!)
planted_runs() { pgrep -fa 'e2e-deploy.silent.tvsync\.exe' | grep -qv ' start\.exe '; }
for _ in $(seq 100); do planted_runs && break; sleep 0.2; done
planted_runs || fail "the planted tvsync.exe did not start"
check_code close-planted 0 --sourcepath "$ROOT_W\\pac" --destination "$(inst_w silent)" --close-applications
grep -qF "Not starting again: $(inst_w silent)tvsync.exe ended without being asked to close" "$SHOTS/close-planted.out" &&
    ! grep -qF "Starting again: $(inst_w silent)tvsync.exe" "$SHOTS/close-planted.out" ||
    fail "close-planted: the log: $(grep -E "Closing|Starting|Still|Not starting" "$SHOTS/close-planted.out")"
[ -f "$PLANT_U/planted.txt" ] || fail "close-planted: the planted program did not end by itself"
# Another program under our name, with a window (Wine's notepad.exe over
# tvsync.exe, editing a file of another folder): asked to close, it ends,
# but its file names another product than the tvsync.exe installed in its
# place, so that one is not started with its command line.
cp "$STANDIN" "$ROOT_U/pac/tvsync.exe"
cp "$WINEPREFIX/drive_c/windows/system32/notepad.exe" "$(inst_u silent)/tvsync.exe"
echo "the user's notes" >"$PLANT_U/notes.txt"
(cd "$PLANT_U" && exec "$WINE" "$(inst_w silent)tvsync.exe" notes.txt) </dev/null >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do planted_runs && break; sleep 0.2; done
planted_runs || fail "the planted notepad did not start"
check_code close-foreign 0 --sourcepath "$ROOT_W\\pac" --destination "$(inst_w silent)" --close-applications
grep -qF "Closing $(inst_w silent)tvsync.exe (running, process " "$SHOTS/close-foreign.out" &&
    grep -qF "Not starting again: $(inst_w silent)tvsync.exe: the program that ran there is not the one installed (its file names no product, the installed one \"Tempovar\")" "$SHOTS/close-foreign.out" &&
    ! grep -qF "Starting again: $(inst_w silent)tvsync.exe" "$SHOTS/close-foreign.out" ||
    fail "close-foreign: the log: $(grep -E "Closing|Starting|Still|Not starting" "$SHOTS/close-foreign.out")"
for _ in $(seq 100); do planted_runs || break; sleep 0.2; done
planted_runs && fail "close-foreign: the planted notepad still runs"
[ ! -e "$PLANT_U/started.txt" ] || fail "close-foreign: Tempovar's tvsync.exe ran with its command line in $PLANT_U"
uninstall_silent uninstall-after
[ "$RC" = 0 ] || fail "uninstall once Tempovar ended: exit $RC: $(tail -3 "$SHOTS/uninstall-after.out")"
left=$(find "$(inst_u silent)" -mindepth 1 ! -name started.txt ! -name closed.txt ! -name arguments.txt 2>/dev/null || true)
[ -z "$left" ] || fail "uninstall once Tempovar ended left: $(head -5 <<<"$left")"

# A second run while a long one is under way: 1618, and the first still succeeds.
make_demo_payload "$ROOT_U/big"
cp "$STANDIN" "$ROOT_U/big/tempovar.exe"
for i in $(seq 6000); do echo "$i" >"$ROOT_U/big/data/record$i.tvd"; done
env -u DISPLAY "$WINE" "$SETUP" --silent --sourcepath "$ROOT_W\\big" --destination "$(inst_w long)" --no-desktop \
    --no-startup --no-group </dev/null >"$SHOTS/long.out" 2>&1 &
long=$!
pids+=($long)
for _ in $(seq 600); do grep -q "Copying Path" "$SHOTS/long.out" 2>/dev/null && break; sleep 0.1; done
grep -q "Copying Path" "$SHOTS/long.out" || fail "the long run did not get under way"
check_code second-run 1618 --sourcepath "$ROOT_W\\pac" --destination "$(inst_w second)"
kill -0 $long 2>/dev/null || fail "the long run ended before the second was checked: the case proves nothing"
[ ! -e "$(inst_u second)" ] || fail "second-run: the install folder was created"
rc=0; wait $long || rc=$?
[ $rc -eq 0 ] || fail "the long run: exit $rc"

# (c) --all-users: the shortcuts go to the machine's folders; --no-* make none.
clear_user_shortcuts
rm -rf "$COMMON_MENU_U/Programs/Orvanne" "$COMMON_DESKTOP_U/Tempovar.lnk" "$COMMON_STARTUP_U/Tempovar.lnk"
check_code all-users 0 --sourcepath "$ROOT_W\\pac" --destination "$(inst_w all)" --all-users
for l in "$COMMON_GROUP_U/Tempovar.lnk" "$COMMON_GROUP_U/UnInstall Tempovar.lnk" \
         "$COMMON_DESKTOP_U/Tempovar.lnk" "$COMMON_STARTUP_U/Tempovar.lnk"; do
    info=$(lnkinfo "$l" 2>&1) || fail "all-users: lnkinfo cannot read $l: $info"
    [[ "$(lnk_field "$info" "Local path")" == "$(inst_w all)"* ]] || fail "all-users: $l: $info"
done
[ ! -e "$USER_PROGRAMS_U/Orvanne" ] && [ ! -e "$USER_DESKTOP_U/Tempovar.lnk" ] && [ ! -e "$USER_STARTUP_U/Tempovar.lnk" ] ||
    fail "all-users: shortcuts were made for the user"
check_code none 0 --sourcepath "$ROOT_W\\pac" --destination "$(inst_w none)" --no-desktop --no-startup --no-group
[ ! -e "$USER_PROGRAMS_U/Orvanne" ] && [ ! -e "$USER_DESKTOP_U/Tempovar.lnk" ] && [ ! -e "$USER_STARTUP_U/Tempovar.lnk" ] ||
    fail "--no-*: shortcuts were made"
! grep -qi '\.lnk' "$(inst_u none)/uninstall.bat" || fail "--no-*: uninstall.bat has shortcut lines"
! messages "$(inst_u none)/install.log" | grep -q "^Program Group:" || fail "--no-group: a program group was logged"

# (d) --passive: the window opens, runs, closes itself and the code says it
# worked. The long payload keeps the window up long enough to be seen.
"$WINE" "$SETUP" --passive --sourcepath "$ROOT_W\\big" --destination "$(inst_w passive)" --no-desktop --no-startup \
    --no-group </dev/null >/dev/null 2>"$SHOTS/passive.err" &
passive=$!
pids+=($passive)
w=$(wait_window) || fail "--passive: the window did not open; standard error: $(cat "$SHOTS/passive.err")"
import -window root "$SHOTS/passive.png"
wait_exit $passive 120 || fail "--passive: the window did not close by itself"
rc=0; wait $passive || rc=$?
[ $rc -eq 0 ] || fail "--passive: exit $rc"
[ "$(messages "$(inst_u passive)/install.log" | tail -1)" = "Finished Install" ] || fail "--passive: no complete install.log"
# Closed during the run, a passive run asks nobody: it cancels at once, 1602,
# and the window is gone (no "Cancel the installation?" left open).
for keys in Escape alt+F4; do
    dest=$(inst_w "passive-${keys/+/-}") dest_u=$(inst_u "passive-${keys/+/-}")
    rm -f "$SHOTS/passive-close.code"
    windowed passive-close --passive --sourcepath "$ROOT_W\\big" --destination "$dest" --no-desktop --no-startup --no-group &
    pids+=($!)
    w=$(wait_window) || fail "--passive, $keys: the window did not open"
    for _ in $(seq 300); do [ "$(find "$dest_u/data" -name '*.tvd' 2>/dev/null | head -20 | wc -l)" = 20 ] && break; sleep 0.1; done
    key "$w" "$keys"
    wait_code passive-close 60 || fail "--passive, $keys: still running 60 s after the key: $(xdotool search --name . getwindowname %@ 2>/dev/null | head -5)"
    [ "$RC" = 1602 ] || fail "--passive, $keys: exit $RC, expected 1602"
    [ "$(messages "$dest_u/install.log" | tail -1)" = "Install Cancelled" ] || fail "--passive, $keys: the log: $(messages "$dest_u/install.log" | tail -2)"
done
echo "deploy: ok"
