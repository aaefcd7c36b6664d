#!/bin/bash
# A user whose name the ANSI code page (1252) cannot hold, Дмитрий: setup
# reaches the user's folders through their short (8.3) form, makes every
# shortcut, and the uninstaller, read by cmd, removes them all. It needs a
# Wine prefix of that user's own, made here beside the build's.
source "$(dirname "$0")/common.sh"
export WINEPREFIX="$BUILD/wineprefix-dmitrij" USER=Дмитрий LOGNAME=Дмитрий
trap '"$WINESERVER" -k 2>/dev/null || true' EXIT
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
echo "users: ok"
