#!/bin/bash
# Faults of real machines, with the real setup.exe: a quoted folder with a
# trailing backslash from a batch file; non-ASCII install and shortcut
# folders that the uninstaller, run by cmd.exe, must still remove; and a full
# disk (a small tmpfs mapped as drive T:, so this needs root), which must
# leave every old file whole.
source "$(dirname "$0")/common.sh"
ROOT_W='C:\e2e-safety'
ROOT_U=$(win2unix "$ROOT_W")
rm -rf "$ROOT_U"
make_demo_payload "$ROOT_U/pac"
NO_LINKS=(--no-desktop --no-startup --no-group)

# (a) The form a batch file's "%~dp0" gives: a quoted folder ending in "\".
cp "$SETUP" "$ROOT_U/setup.exe"
printf '@echo off\r\n"%%~dp0setup.exe" --silent --sourcepath "%%~dp0pac\\" --destination "%%~dp0Temp Dir\\" --install %s\r\necho exit=%%errorlevel%%\r\n' \
    "${NO_LINKS[*]}" >"$ROOT_U/go.bat"
"$WINE" cmd /c "$ROOT_W\\go.bat" </dev/null >"$SHOTS/quoted.out" 2>&1 || true
grep -q "exit=0" "$SHOTS/quoted.out" || fail "the batch file's run failed: $(cat "$SHOTS/quoted.out")"
[ -f "$ROOT_U/Temp Dir/tempovar.exe" ] || fail "not installed into \"Temp Dir\": $(ls "$ROOT_U")"
grep -qxF "if exist \"$ROOT_W\\Temp Dir\\tempovar.exe\" del \"$ROOT_W\\Temp Dir\\tempovar.exe\"" <(tr -d '\r' <"$ROOT_U/Temp Dir/uninstall.bat") ||
    fail "uninstall.bat does not name the folder: $(head -5 "$ROOT_U/Temp Dir/uninstall.bat")"

# (b) An install folder and a shortcut folder with letters outside ASCII:
# the uninstaller, read by cmd in the console code page, removes them all.
CAFE_W="$ROOT_W\\Café"
MENU_W="$ROOT_W\\Zoë\\Menu"
mkdir -p "$ROOT_U/Zoë"
echo "not the installer's" >"$ROOT_U/Zoë/mine.txt"
silent cafe --sourcepath "$ROOT_W\\pac" --destination "$CAFE_W" --group "$MENU_W" --no-desktop --no-startup
[ "$RC" = 0 ] || fail "install into Café: exit $RC: $(cat "$SHOTS/cafe.err")"
[ -f "$ROOT_U/Zoë/Menu/Tempovar.lnk" ] || fail "no shortcut in Zoë\\Menu"
"$WINE" cmd /c "$CAFE_W\\uninstall.bat" </dev/null >"$SHOTS/cafe-uninstall.out" 2>&1 || true
# Wine's cmd keeps the running script open, so the folder that held it is
# not yet empty when its rmdir line runs (Windows' cmd reopens it per line).
left=$(find "$ROOT_U/Café" -mindepth 1 2>/dev/null || true)
[ -z "$left" ] || fail "uninstall.bat left: $left"
[ ! -e "$ROOT_U/Zoë/Menu" ] || fail "uninstall.bat left: $(find "$ROOT_U/Zoë/Menu")"
[ -f "$ROOT_U/Zoë/mine.txt" ] || fail "uninstall.bat removed a file it did not make"

# (b2) Letters the ANSI code page has and the console's lacks (1252/437):
# the script names them by their short (8.3) form, so cmd still removes them.
cp -r "$ROOT_U/pac" "$ROOT_U/pac-euro"
echo "euro" >"$ROOT_U/pac-euro/map/€uro Š.map"
ORSTED_W="$ROOT_W\\Ørsted Œuvre"
silent orsted --sourcepath "$ROOT_W\\pac-euro" --destination "$ORSTED_W" "${NO_LINKS[@]}"
[ "$RC" = 0 ] || fail "install into Ørsted Œuvre: exit $RC: $(cat "$SHOTS/orsted.err")"
[ -f "$ROOT_U/Ørsted Œuvre/map/€uro Š.map" ] || fail "the € file was not installed"
! grep -q "Left out of uninstall.bat" "$ROOT_U/Ørsted Œuvre/install.log" || fail "paths were left out of the script"
"$WINE" cmd /c "$ORSTED_W\\uninstall.bat" </dev/null >"$SHOTS/orsted-uninstall.out" 2>&1 || true
left=$(find "$ROOT_U/Ørsted Œuvre" -mindepth 1 2>/dev/null || true)
[ -z "$left" ] || fail "uninstall.bat left: $left"

# (b3) Files setup did not install: a folder that is no Tempovar install
# but holds the user's own files is refused, naming them, and keeps them;
# so is an install folder whose map\ leads to the user's own folder.
mkdir -p "$ROOT_U/mine/sounds" "$ROOT_U/user-maps"
echo "my readme" >"$ROOT_U/mine/Readme.txt"
echo "my sounds" >"$ROOT_U/mine/sounds/sounds.dat"
silent foreign --sourcepath "$ROOT_W\\pac" --destination "$ROOT_W\\mine" "${NO_LINKS[@]}"
[ "$RC" = 1603 ] || fail "foreign files: exit $RC, expected 1603"
grep -qF "$ROOT_W\\mine\\Readme.txt" "$SHOTS/foreign.err" || fail "foreign files not named: $(cat "$SHOTS/foreign.err")"
[ "$(cat "$ROOT_U/mine/Readme.txt")" = "my readme" ] && [ "$(cat "$ROOT_U/mine/sounds/sounds.dat")" = "my sounds" ] ||
    fail "foreign files were changed"
[ ! -e "$ROOT_U/mine/tempovar.exe" ] || fail "foreign files: installed anyway"
silent linked-first --sourcepath "$ROOT_W\\pac" --destination "$ROOT_W\\linked" "${NO_LINKS[@]}"
[ "$RC" = 0 ] || fail "linked: first install: exit $RC"
echo "my map" >"$ROOT_U/user-maps/map.dat"
rm -rf "$ROOT_U/linked/map" && ln -s "$ROOT_U/user-maps" "$ROOT_U/linked/map"
silent linked --sourcepath "$ROOT_W\\pac" --destination "$ROOT_W\\linked" "${NO_LINKS[@]}"
[ "$RC" = 1603 ] || fail "map\\ linked out of the install folder: exit $RC, expected 1603"
grep -qF "link out of the install folder" "$SHOTS/linked.err" || fail "linked: $(cat "$SHOTS/linked.err")"
[ "$(cat "$ROOT_U/user-maps/map.dat")" = "my map" ] || fail "the user's map.dat was overwritten"

# (b4) The Windows folder, however it is written or reached, and a
# program group in a folder of Windows' own.
WIN_U=$(win2unix 'C:\windows')
ln -sfn "$WIN_U" "$ROOT_U/winlink"
for dest in '\\?\C:\windows\tvq' '\\.\C:\windows\tvd' "$ROOT_W\\winlink\\tvl"; do
    silent windows --sourcepath "$ROOT_W\\pac" --destination "$dest" "${NO_LINKS[@]}"
    [ "$RC" = 1603 ] || fail "$dest: exit $RC, expected 1603"
    grep -qF "Windows folder" "$SHOTS/windows.err" || fail "$dest: $(cat "$SHOTS/windows.err")"
done
[ ! -e "$WIN_U/tvq" ] && [ ! -e "$WIN_U/tvd" ] && [ ! -e "$WIN_U/tvl" ] || fail "installed into the Windows folder"
silent startup-group --sourcepath "$ROOT_W\\pac" --destination "$ROOT_W\\sg" --no-desktop --no-startup \
    --group "$(sed 's|/|\\|g' <<<"C:${USER_STARTUP_U#"$WINEPREFIX/drive_c"}")"
[ "$RC" = 1603 ] || fail "Startup as the group: exit $RC, expected 1603"
[ ! -e "$ROOT_U/sg" ] && [ ! -e "$USER_STARTUP_U/UnInstall Tempovar.lnk" ] || fail "Startup as the group: something was made"

# (b5) Folders of the shell, as the install folder and as the group, also
# through ".." and a link: refused before anything is made, and the folder
# keeps what it held.
PROFILE_W="C:\\users\\$USER_NAME"
ln -sfn "$PROFILE_U/Music" "$ROOT_U/musiclink"
n=0
while IFS='|' read -r option folder; do
    n=$((n + 1))
    folder=${folder//@PROFILE@/$PROFILE_W}
    folder=${folder//@ROOT@/$ROOT_W}
    folder_u=$(win2unix "$folder")
    before=$(ls -A "$folder_u" 2>/dev/null | sort || true)
    if [ "$option" = --destination ]; then
        silent "shell-$n" --sourcepath "$ROOT_W\\pac" --destination "$folder" "${NO_LINKS[@]}"
        why="Will not install into a folder of the shell or of Windows: "
    else
        silent "shell-$n" --sourcepath "$ROOT_W\\pac" --destination "$ROOT_W\\shell$n" --group "$folder" \
            --no-desktop --no-startup
        why="Will not use this folder as the program group: "
    fi
    [ "$RC" = 1603 ] && grep -qF "$why" "$SHOTS/shell-$n.err" ||
        fail "$option $folder: exit $RC, expected 1603 with '$why': $(cat "$SHOTS/shell-$n.err")"
    [ "$(ls -A "$folder_u" 2>/dev/null | sort || true)" = "$before" ] && [ ! -e "$ROOT_U/shell$n" ] ||
        fail "$option $folder: something was made"
done <<'CASES'
--destination|@PROFILE@\Desktop
--destination|@PROFILE@\AppData\Roaming\Microsoft\Windows\Start Menu\Programs\StartUp
--destination|@PROFILE@\Documents\..\Documents
--destination|C:\ProgramData
--destination|@ROOT@\musiclink
--group|@PROFILE@\Documents
--group|@PROFILE@\Music
--group|@PROFILE@\AppData\Roaming\Microsoft\Windows\SendTo
--group|@PROFILE@
--group|C:\users\Public\Documents
--group|@ROOT@\musiclink
CASES

# (b6) What only looks like ours: a user's ".~tv" folder and files named
# like the run's temporaries in an install stay through a re-run; --log onto
# the uninstaller by its short name is refused and the script stays.
silent tilde-first --sourcepath "$ROOT_W\\pac" --destination "$ROOT_W\\tilde" "${NO_LINKS[@]}"
[ "$RC" = 0 ] || fail "tilde: first install: exit $RC"
mkdir -p "$ROOT_U/tilde/.~tv"
echo "kept in .~tv" >"$ROOT_U/tilde/.~tv/notes.txt"
echo "kept beside" >"$ROOT_U/tilde/.Readme.txt.~tv"
echo "kept in map" >"$ROOT_U/tilde/map/.x.~tv"
silent tilde --sourcepath "$ROOT_W\\pac" --destination "$ROOT_W\\tilde" "${NO_LINKS[@]}"
[ "$RC" = 0 ] || fail "tilde: re-run: exit $RC: $(cat "$SHOTS/tilde.err")"
[ "$(cat "$ROOT_U/tilde/.~tv/notes.txt" 2>&1)" = "kept in .~tv" ] && [ "$(cat "$ROOT_U/tilde/.Readme.txt.~tv" 2>&1)" = "kept beside" ] &&
    [ "$(cat "$ROOT_U/tilde/map/.x.~tv" 2>&1)" = "kept in map" ] || fail "the user's .~tv files were removed"
! grep -qF -e '.Readme.txt.~tv' -e '.~tv\notes.txt' -e '.x.~tv' "$ROOT_U/tilde/uninstall.bat" ||
    fail "the script names the user's .~tv files"
short=$("$WINE" cmd /c for %I in "($ROOT_W\\tilde\\uninstall.bat)" do @echo %~sI </dev/null 2>/dev/null | tr -d '\r')
[ -n "$short" ] && [ "$short" != "$ROOT_W\\tilde\\uninstall.bat" ] || fail "no short name for uninstall.bat: '$short'"
cp "$ROOT_U/tilde/uninstall.bat" "$SHOTS/tilde-script"
silent tilde-log --sourcepath "$ROOT_W\\pac" --destination "$ROOT_W\\tilde" "${NO_LINKS[@]}" --log "$short"
[ "$RC" = 1639 ] || fail "--log $short: exit $RC, expected 1639: $(cat "$SHOTS/tilde-log.err")"
cmp -s "$SHOTS/tilde-script" "$ROOT_U/tilde/uninstall.bat" || fail "--log $short changed uninstall.bat"

# (c) A full disk.
DISK_U="$BUILD/small-disk"
DRIVE="$WINEPREFIX/dosdevices/t:"
mkdir -p "$DISK_U"
mountpoint -q "$DISK_U" && umount "$DISK_U"
mount -t tmpfs -o size=2m tmpfs "$DISK_U" || fail "cannot mount a small tmpfs at $DISK_U (the test needs root)"
ln -sfn "$DISK_U" "$DRIVE"
trap 'rm -f "$DRIVE"; umount "$DISK_U" 2>/dev/null || true' EXIT
silent first --sourcepath "$ROOT_W\\pac" --destination 'T:\inst' "${NO_LINKS[@]}"
[ "$RC" = 0 ] || fail "first install on T: exit $RC: $(cat "$SHOTS/first.err")"
sum() { md5sum <"$DISK_U/inst/$1"; }
no_temporaries() { ! find "$DISK_U" -name '*.~tv' | grep -q .; }

# Copies that run out of space half-way: a replaced program and a new file.
cp -r "$ROOT_U/pac" "$ROOT_U/big"
head -c 3000000 /dev/urandom >"$ROOT_U/big/tempovar.exe"
head -c 3000000 /dev/urandom >"$ROOT_U/big/map/big.map"
old_exe=$(sum tempovar.exe)
silent halfway --sourcepath "$ROOT_W\\big" --destination 'T:\inst' "${NO_LINKS[@]}"
[ "$RC" = 1603 ] || fail "half-way: exit $RC, expected 1603 for the failed copies"
[ "$(sum tempovar.exe)" = "$old_exe" ] || fail "half-way: the old tempovar.exe was not kept whole"
[ ! -e "$DISK_U/inst/map/big.map" ] || fail "half-way: a partial new file remains"
no_temporaries || fail "half-way: temporary copies remain: $(find "$DISK_U" -name '*.~tv')"
grep -qF "Copying tempovar.exe to T:\\inst\\tempovar.exe FAILED!" "$DISK_U/inst/install.log" || fail "half-way: not logged"

# No space at all: every replacement and both saves fail, and the old files
# stay whole; a 5.5 data file still moves into data\ (a rename needs no space).
echo "5.5 clocks" >"$DISK_U/inst/tvclocks.tvd"
dd if=/dev/zero of="$DISK_U/filler" bs=64k 2>/dev/null || true
dd if=/dev/zero of="$DISK_U/filler2" bs=512 2>/dev/null || true
old_script=$(sum uninstall.bat) old_log=$(sum install.log) old_exe=$(sum tempovar.exe)
silent full --sourcepath "$ROOT_W\\pac" --destination 'T:\inst' "${NO_LINKS[@]}"
[ "$RC" = 1603 ] || fail "full disk: exit $RC, expected 1603"
grep -qF "uninstall.bat" "$SHOTS/full.err" || fail "full disk: the error does not name uninstall.bat: $(cat "$SHOTS/full.err")"
[ "$(sum uninstall.bat)" = "$old_script" ] || fail "full disk: uninstall.bat was not kept whole"
[ "$(sum install.log)" = "$old_log" ] || fail "full disk: install.log was not kept whole"
[ "$(sum tempovar.exe)" = "$old_exe" ] || fail "full disk: tempovar.exe was not kept whole"
[ "$(cat "$DISK_U/inst/data/tvclocks.tvd")" = "5.5 clocks" ] || fail "full disk: the 5.5 file did not move"
no_temporaries || fail "full disk: temporary copies remain: $(find "$DISK_U" -name '*.~tv')"
echo "safety: ok"
