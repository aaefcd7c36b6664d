#!/bin/bash
# Faults of real machines, with the real setup.exe: a quoted folder with a
# trailing backslash from a batch file; non-ASCII install and shortcut
# folders that the uninstaller, run by cmd.exe, must still remove; a disk too
# small or full (a small tmpfs mapped as drive T:, so this needs root), which
# refuses the run before any change; and one that fills during the run, which
# fails it without claiming the new version, so either package completes it.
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

# (c) A small disk, and a full one.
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

# A payload that does not fit: refused before any change, naming the drive
# and the megabytes, with the code of a full disk.
tree_sums() { (cd "$1" && find . -exec stat -c '%n %s %Y' {} + | sort && find . -type f -exec md5sum {} + | sort); }
cp -r "$ROOT_U/pac" "$ROOT_U/big"
head -c 3000000 /dev/urandom >"$ROOT_U/big/tempovar.exe"
head -c 3000000 /dev/urandom >"$ROOT_U/big/map/big.map"
before=$(tree_sums "$DISK_U/inst")
silent too-big --sourcepath "$ROOT_W\\big" --destination 'T:\inst' "${NO_LINKS[@]}"
[ "$RC" = 112 ] || fail "too big: exit $RC, expected 112: $(cat "$SHOTS/too-big.err")"
grep -qE '^Not enough space on T:\\: the install needs [0-9]+ MB there and [0-9]+ MB are free' "$SHOTS/too-big.err" ||
    fail "too big: standard error: $(cat "$SHOTS/too-big.err")"
[ "$before" = "$(tree_sums "$DISK_U/inst")" ] || fail "too big: the install changed"
no_temporaries || fail "too big: temporary copies remain: $(find "$DISK_U" -name '*.~tv')"

# No space at all: a re-run and a new install are refused the same way, and
# leave nothing, not even an empty record that would block the next run.
dd if=/dev/zero of="$DISK_U/filler" bs=64k 2>/dev/null || true
dd if=/dev/zero of="$DISK_U/filler2" bs=512 2>/dev/null || true
silent full --sourcepath "$ROOT_W\\pac" --destination 'T:\inst' "${NO_LINKS[@]}"
[ "$RC" = 112 ] || fail "full disk: exit $RC, expected 112: $(cat "$SHOTS/full.err")"
[ "$before" = "$(tree_sums "$DISK_U/inst")" ] || fail "full disk: the install changed"
silent full-new --sourcepath "$ROOT_W\\pac" --destination 'T:\new' "${NO_LINKS[@]}"
[ "$RC" = 112 ] && [ ! -e "$DISK_U/new" ] || fail "full disk, new folder: exit $RC, $(ls "$DISK_U")"
rm -f "$DISK_U/filler" "$DISK_U/filler2"
silent freed --sourcepath "$ROOT_W\\pac" --destination 'T:\new' "${NO_LINKS[@]}"
[ "$RC" = 0 ] || fail "space freed, new folder: exit $RC: $(cat "$SHOTS/freed.err")"
umount "$DISK_U"

# A disk that another program fills during the run (a newer version over an
# older one): each failed copy is logged with its reason, the run fails, the
# install still counts as the older version, and once there is space again
# the older package itself completes it, and its uninstaller removes all.
mount -t tmpfs -o size=24m tmpfs "$DISK_U" || fail "cannot mount a tmpfs at $DISK_U"
cp -r "$ROOT_U/pac" "$ROOT_U/many"
for i in $(seq 2000); do echo "tile $i" >"$ROOT_U/many/map/tile$i.map"; done
NEXT="$BUILD/tests/setup_next.exe"
record_version() { tr -d '\r' <"$DISK_U/up/install.rec" | sed -n 's/^V\t//p' | tail -1; }
fill_during() { # fill_during NAME: the 6.1.0 build over the 6.0.0 install in T:\up, the disk filled during its copies
    silent "$1-first" --sourcepath "$ROOT_W\\pac" --destination 'T:\up' "${NO_LINKS[@]}"
    [ "$RC" = 0 ] && [ "$(record_version)" = 6.0.0 ] || fail "$1: first install: exit $RC, record $(record_version)"
    ( for _ in $(seq 3000); do
          [ "$(find "$DISK_U/up/map" -name 'tile*.map' 2>/dev/null | wc -l)" -ge 50 ] && break
          sleep 0.02
      done
      dd if=/dev/zero of="$DISK_U/filler" bs=64k 2>/dev/null || true
      dd if=/dev/zero of="$DISK_U/filler2" bs=512 2>/dev/null || true ) &
    local filler=$!
    SETUP=$NEXT silent "$1" --sourcepath "$ROOT_W\\many" --destination 'T:\up' "${NO_LINKS[@]}" --log "$ROOT_W\\$1.log"
    wait $filler
    [ "$RC" = 1603 ] || fail "$1: filled during the run: exit $RC, expected 1603: $(cat "$SHOTS/$1.err")"
    local copied
    copied=$(find "$DISK_U/up/map" -name 'tile*.map' | wc -l)
    [ "$copied" -lt 2000 ] || fail "$1: every file was copied ($copied); the disk filled too late"
    grep -qF "FAILED! There is not enough space on the disk." "$ROOT_U/$1.log" ||
        fail "$1: no failed copy with its reason: $(grep -m3 FAILED "$ROOT_U/$1.log")"
    [ "$(record_version)" = 6.0.0 ] || fail "$1: the record claims $(record_version)"
    echo "$1: filled during the run: 1603, $copied of 2000 tiles copied, the record still 6.0.0"
    rm -f "$DISK_U/filler" "$DISK_U/filler2"
}
uninstalled() { # uninstalled WHAT: the uninstaller in T:\up has left nothing
    cp "$DISK_U/up/uninstall.bat" "$SHOTS/uninstall-${1// /-}.bat" # to read on a failure
    "$WINE" cmd /c 'T:\up\uninstall.bat' </dev/null >"$SHOTS/uninstall-${1// /-}.out" 2>&1 || true
    local left
    left=$(find "$DISK_U/up" -mindepth 1 2>/dev/null || true)
    [ -z "$left" ] || fail "the uninstall $1 left: $(echo "$left" | head -5)"
}
# The uninstaller the failed run leaves removes all of both runs ...
fill_during filled
uninstalled "after the failed upgrade"
# ... and the older package itself completes the failed upgrade.
fill_during refilled
silent back --sourcepath "$ROOT_W\\many" --destination 'T:\up' "${NO_LINKS[@]}"
[ "$RC" = 0 ] || fail "the older package after the failed upgrade: exit $RC, expected 0: $(cat "$SHOTS/back.err")"
[ "$(find "$DISK_U/up/map" -name 'tile*.map' | wc -l)" = 2000 ] && [ "$(record_version)" = 6.0.0 ] ||
    fail "the older package did not complete the install"
uninstalled "after the completed retry"

# A run killed during its copies leaves an uninstaller that removes all it made.
cp "$SETUP" "$ROOT_U/killed-setup.exe"
( for _ in $(seq 3000); do
      [ "$(find "$DISK_U/up/map" -name 'tile*.map' 2>/dev/null | wc -l)" -ge 50 ] && break
      sleep 0.02
  done
  pkill -KILL -f 'killed-setup.exe' ) &
killer=$!
SETUP="$ROOT_U/killed-setup.exe" silent killed --sourcepath "$ROOT_W\\many" --destination 'T:\up' "${NO_LINKS[@]}"
wait $killer || true
copied=$(find "$DISK_U/up/map" -name 'tile*.map' | wc -l)
[ "$copied" -lt 2000 ] && [ ! -e "$DISK_U/up/install.log" ] || fail "killed: the run was not killed during its copies ($copied)"
[ -f "$DISK_U/up/uninstall.bat" ] || fail "killed: no uninstall.bat"
echo "killed during the copies: $copied of 2000 tiles copied, uninstall.bat there"
uninstalled "after the killed run"
echo "safety: ok"
