#!/bin/bash
# A user whose name the ANSI code page (1252) cannot hold, Дмитрий: setup
# reaches the user's folders through their short (8.3) form, makes every
# shortcut, and the uninstaller, read by cmd, removes them all. It needs a
# Wine prefix of that user's own, made here beside the build's. The same user
# as a standard user, who may not change Program Files or the machine's
# Start menu, installs into his own programs folder.
source "$(dirname "$0")/common.sh"
export WINEPREFIX="$BUILD/wineprefix-dmitrij" USER=Дмитрий LOGNAME=Дмитрий
PF_U="$WINEPREFIX/drive_c/Program Files"
COMMON_PROGRAMS_U="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
# The folders made unchangeable below are changeable again however this ends.
writable_again() { chattr -i "$PF_U" "$COMMON_PROGRAMS_U" 2>/dev/null || true; }
writable_again
trap 'writable_again; "$WINESERVER" -k 2>/dev/null || true' EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    rm -rf "$WINEPREFIX"
    "$WINE" wineboot -i </dev/null >/dev/null 2>&1 || true
    "$WINESERVER" -w
fi
PROFILE=$(win2unix 'C:\users')/Дмитрий
[ -d "$PROFILE" ] || fail "the prefix has no profile folder for Дмитрий: $(ls "$(win2unix 'C:\users')")"
rm -rf "$(win2unix 'C:\e2e-users')" "$PROFILE/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Orvanne"
make_demo_payload "$(win2unix 'C:\e2e-users\pac')"
silent dmitrij --sourcepath 'C:\e2e-users\pac' --destination 'C:\e2e-users\Tempovar'
[ "$RC" = 0 ] || fail "install for Дмитрий: exit $RC: $(cat "$SHOTS/dmitrij.err")"
# Seven in the group, one in Startup, and the desktop's (a link into the home folder).
links=$(find "$PROFILE/AppData" -name '*.lnk' | sort)
[ "$(wc -l <<<"$links")" = 8 ] || fail "expected 8 shortcuts in Дмитрий's start menu, found: $links"
[ -f "$PROFILE/Desktop/Tempovar.lnk" ] || fail "no desktop shortcut for Дмитрий"
INST_U=$(win2unix 'C:\e2e-users\Tempovar')
[ "$(grep -c '\.lnk"' "$INST_U/uninstall.bat")" = 9 ] || fail "the script does not name the 9 shortcuts"
"$WINE" cmd /c 'C:\e2e-users\Tempovar\uninstall.bat' </dev/null >"$SHOTS/dmitrij-uninstall.out" 2>&1 || true
left=$(find "$PROFILE/AppData" "$PROFILE/Desktop/" -name '*.lnk')
[ -z "$left" ] || fail "the uninstall left: $left"
[ ! -e "$PROFILE/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Orvanne" ] || fail "the uninstall left the group"

# A standard user: root under Wine may write anywhere, so Program Files and
# the machine's Start menu are made unchangeable (chattr +i) as Windows
# makes them for a user who is no administrator.
if chattr +i "$PF_U" "$COMMON_PROGRAMS_U" 2>"$SHOTS/chattr.err"; then
    MINE_W='C:\users\Дмитрий\AppData\Local\Programs\Orvanne Works\Tempovar\'
    MINE_U=$(win2unix "$MINE_W")
    rm -rf "$(win2unix 'C:\users\Дмитрий\AppData\Local\Programs\Orvanne Works')"
    silent standard --sourcepath 'C:\e2e-users\pac' --no-desktop --no-startup --no-group
    [ "$RC" = 0 ] || fail "a standard user's install: exit $RC: $(cat "$SHOTS/standard.err")"
    [ -f "$MINE_U/tempovar.exe" ] && [ -f "$MINE_U/uninstall.bat" ] ||
        fail "a standard user's install is not in his programs folder: $(grep -m1 'Install Directory' "$SHOTS/standard.out")"
    [ ! -e "$PF_U/Orvanne Works" ] || fail "a standard user's install made something in Program Files"
    silent standard-all --sourcepath 'C:\e2e-users\pac' --destination 'C:\e2e-users\all' --all-users
    [ "$RC" = 1603 ] && grep -qF -- "--all-users needs an administrator" "$SHOTS/standard-all.err" ||
        fail "--all-users for a standard user: exit $RC: $(cat "$SHOTS/standard-all.err")"
    [ ! -e "$(win2unix 'C:\e2e-users\all')" ] || fail "--all-users for a standard user made the install folder"
    "$WINE" cmd /c "${MINE_W}uninstall.bat" </dev/null >"$SHOTS/standard-uninstall.out" 2>&1 || true
    [ ! -e "$MINE_U/tempovar.exe" ] || fail "the standard user's uninstall left tempovar.exe"
    writable_again
else
    echo "note: Program Files cannot be made unchangeable here ($(cat "$SHOTS/chattr.err")): the standard user's case did not run"
fi
echo "users: ok"
