#!/bin/bash
# A whole install through Go with the real program: the script and log it
# writes, its shortcuts read back by lnkinfo, Run Tempovar and Quit, a second
# install over the first that keeps the user's data, and the uninstall script
# run by Wine's cmd.exe.
source "$(dirname "$0")/common.sh"
ROOT_W='C:\e2e-install'
ROOT_U=$(win2unix "$ROOT_W")
INST_W="$ROOT_W\\Tempovar\\"
INST_U=$(win2unix "$INST_W")
rm -rf "$ROOT_U"
make_demo_payload "$ROOT_U/pac"
cp "$STANDIN" "$ROOT_U/pac/tempovar.exe"
echo "not the installer's" >"$ROOT_U/outside.txt"

GROUP_U="$USER_PROGRAMS_U/Orvanne"
rm -rf "$GROUP_U" "$USER_MENU_U/Orvanne"
rm -f "$PROFILE_U/Desktop/Tempovar.lnk" "$PROFILE_U/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/StartUp/Tempovar.lnk"
snapshot() { (find -L "$WINEPREFIX/drive_c" "$HOME" -path "$WINEPREFIX/drive_c/windows" -prune -o -print 2>/dev/null || true) | grep -v '/Temp/' | sort; }
snapshot >"$SHOTS/before.txt"

run_install() { # run_install SHOT_NAME
    rm -f "$INST_U/install.log"
    "$WINE" "$SETUP" --sourcepath "$ROOT_W\\pac" --destination "$INST_W" </dev/null >/dev/null 2>&1 &
    pid=$!
    w=$(wait_window) || fail "the setup window did not open"
    press_go "$w" "$INST_U" || fail "no install.log after Go"
    import -window root "$SHOTS/$1.png"
}
trap 'kill ${pid:-0} 2>/dev/null || true' EXIT

# (a) a new install with the defaults and all three boxes.
run_install completed
mapfile -t script < <(tr -d '\r' <"$INST_U/uninstall.bat")
[ ${#script[@]} -eq 46 ] || fail "uninstall.bat has ${#script[@]} lines, expected 46"
[ "${script[0]}" = "REM Tempovar Uninstaller" ] || fail "script header: ${script[0]}"
[ "${script[1]}" = "REM Created by Tempovar setup during install on $(date +%Y-%m-%d)" ] || fail "date line: ${script[1]}"
[ "${script[2]}" = "SETLOCAL DisableDelayedExpansion" ] || fail "the line that keeps ! as text: ${script[2]}"
[[ "${script[5]}" == 'if "%~1"=="/ask" (set TEMPOVAR_REMOVE=N& set /p "TEMPOVAR_REMOVE=Remove Tempovar from '* ]] ||
    fail "the question of an interactive uninstall: ${script[5]}"
[ "${script[7]}" = "if exist \"${INST_W}tempovar.exe\" del \"${INST_W}tempovar.exe\"" ] || fail "first file line: ${script[7]}"
[[ "${script[8]}" == "if exist \"${INST_W}tempovar.exe\" (echo "* ]] || fail "no stop while Tempovar runs: ${script[8]}"
# The group's parent, which the run made, goes after the group; then what a
# killed save of the run's own files would leave; the script, the install
# folder and the rest leave together on the last line, as cmd reads no line
# after the script is gone.
group_parent_w="C:\\users\\$USER_NAME\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Orvanne\\"
[ "${script[40]}" = "rmdir \"${group_parent_w}Tempovar\\\"" ] || fail "line 41: ${script[40]}"
[ "${script[41]}" = "rmdir \"${group_parent_w}\"" ] || fail "line 42: ${script[41]}"
k=42
for own in uninstall.bat install.log install.rec; do
    [ "${script[k]}" = "del \"${INST_W}.$own.~tv\" 2>nul" ] || fail "line $((k + 1)): ${script[k]}"
    k=$((k + 1))
done
[ "${script[45]}" = "cd /d \"%TEMP%\" & del \"${INST_W}install.rec\" & del \"${INST_W}uninstall.bat\" & rmdir \"${INST_W}\" & goto 2>nul & cmd /c exit 0" ] ||
    fail "line 46: ${script[45]}"
mapfile -t log < <(tr -d '\r' <"$INST_U/install.log")
[[ "${log[0]}" =~ ^[0-9]{8}-[0-9]{2}:[0-9]{2}:[0-9]{2}:\ \ Starting\ Install$ ]] || fail "first log line: ${log[0]}"
[[ "${log[1]}" == *":  The installation files were not checked: "*" has no payload.sha256" ]] ||
    fail "second log line: ${log[1]}"
[[ "${log[2]}" == *":  Install Directory Missing: ${INST_W} Created" ]] || fail "third log line: ${log[2]}"
[[ "${log[-1]}" == *":  Finished Install" ]] || fail "last log line: ${log[-1]}"

# (b) every shortcut, read by lnkinfo.
check_link() { # check_link LNK TARGET DESCRIPTION
    local info
    info=$(lnkinfo "$1" 2>&1) || fail "lnkinfo cannot read $1: $info"
    [ "$(lnk_field "$info" "Local path")" = "${INST_W}$2" ] || fail "$1: target: $info"
    [ "$(lnk_field "$info" "Description")" = "\"$3\"" ] || fail "$1: description: $info"
    [ "$(lnk_field "$info" "Working directory")" = "${INST_W}" ] || fail "$1: working folder: $info"
    [ "$(lnk_field "$info" "Icon location")" = "${INST_W}$2" ] || fail "$1: icon location: $info"
}
G="$USER_GROUP_U"
check_link "$G/Tempovar.lnk" tempovar.exe Tempovar
check_link "$G/Lap Timer.lnk" tvtimer.exe "Lap Timer"
check_link "$G/Shift Editor.lnk" tvshift.exe "Seasonal Clock Shift Editor"
check_link "$G/Places Editor.lnk" TVPlaces.exe "The Tempovar Places Editor"
check_link "$G/Clock Server.lnk" tvserver.exe "Tempomar Server"
check_link "$G/Tempovar User Guide.lnk" UserGuide.pdf "Tempovar User Guide"
check_link "$G/UnInstall Tempovar.lnk" uninstall.bat "Uninstall Tempovar"
check_link "$PROFILE_U/Desktop/Tempovar.lnk" tempovar.exe Tempovar
check_link "$PROFILE_U/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/StartUp/Tempovar.lnk" tempovar.exe Tempovar

# (e) Run Tempovar and Quit starts the installed program in the install folder and closes the window.
click_client "$w" $((256 + 72)) $((112 + 11))
wait_exit $pid 20 || fail "Run Tempovar and Quit did not close the window"
wait_file "$INST_U/started.txt" 10 || fail "the installed tempovar.exe was not started"
[ "$(cat "$INST_U/started.txt")" = "${INST_W%\\}" ] || fail "started in $(cat "$INST_U/started.txt")"

# (c) a second install after the user changed their data and settings.
echo "user changed this" >"$INST_U/data/data.dat"
echo "user settings" >"$INST_U/data/tempovar.conf"
run_install second
[ "$(cat "$INST_U/data/data.dat")" = "user changed this" ] || fail "data/data.dat was replaced"
[ "$(cat "$INST_U/data/tempovar.conf")" = "user settings" ] || fail "data/tempovar.conf was replaced"
grep -qF "Copying data\\data.dat to ${INST_W}data\\data.dat kept: already there" "$INST_U/install.log" || fail "kept data file not logged"
grep -qF "Copying tempovar.conf to ${INST_W}tempovar.conf kept: already there" "$INST_U/install.log" || fail "kept settings not logged"
key "$w" alt+F4
wait_exit $pid 20 || fail "Alt+F4 did not end the program"

# (d) the uninstall script removes what the installs made, and nothing else.
"$WINE" cmd /c "${INST_W}uninstall.bat" </dev/null >"$SHOTS/uninstall.txt" 2>&1 || true
snapshot >"$SHOTS/after.txt"
added=$(comm -13 "$SHOTS/before.txt" "$SHOTS/after.txt")
removed=$(comm -23 "$SHOTS/before.txt" "$SHOTS/after.txt")
[ -z "$removed" ] || fail "uninstall removed what it did not make: $removed"
# Left by design: the files the stand-in program wrote, and with them the
# install folder.
unexpected=$(grep -vxF -e "${INST_U%/}" -e "$INST_U/started.txt" -e "$INST_U/arguments.txt" <<<"$added" || true)
[ -z "$unexpected" ] || fail "left behind by uninstall.bat: $unexpected"
[ -f "$ROOT_U/outside.txt" ] || fail "uninstall removed a file it did not make"
echo "install: ok"
