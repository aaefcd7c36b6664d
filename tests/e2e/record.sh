#!/bin/bash
# The install record is input: a copied install leaves the original whole
# and its uninstall working; a line planted into the record (with a seal
# that matches, or none) names nothing the run or the uninstall touches; a
# damaged record is said so on standard error and leaves no shortcut of ours
# behind; one Notepad saved with a byte-order mark reads as it was.
source "$(dirname "$0")/common.sh"
ROOT_W='C:\e2e-record'
ROOT_U=$(win2unix "$ROOT_W")
rm -rf "$ROOT_U"
make_demo_payload "$ROOT_U/pac"
PAC=(--sourcepath "$ROOT_W\\pac")
A_W="$ROOT_W\\recA\\" A_U="$ROOT_U/recA"
B_W="$ROOT_W\\recB\\" B_U="$ROOT_U/recB"
GROUP_LINKS=(Tempovar "Lap Timer" "Shift Editor" "Places Editor" "Clock Server" "Tempovar User Guide" "UnInstall Tempovar")
our_links() { # the shortcuts a run with every box checked makes
    for l in "${GROUP_LINKS[@]}"; do echo "$USER_GROUP_U/$l.lnk"; done
    echo "$USER_DESKTOP_U/Tempovar.lnk"
    echo "$USER_STARTUP_U/Tempovar.lnk"
}
clear_links() { rm -rf "$USER_PROGRAMS_U/Orvanne" "$USER_DESKTOP_U/Tempovar.lnk" "$USER_STARTUP_U/Tempovar.lnk"; }
links_left() { while read -r l; do [ ! -e "$l" ] || echo "$l"; done < <(our_links); }
# uninstall NAME FOLDER_W: runs the folder's uninstall.bat with Wine's cmd; its exit code in RC.
uninstall() {
    RC=0
    "$WINE" cmd /c "${2}uninstall.bat" </dev/null >"$SHOTS/$1.out" 2>&1 || RC=$?
}
# Under Wine the install folder itself stays, empty (cmd holds the script open).
left_in() { find "$1" -mindepth 1 2>/dev/null | head -5; }
clear_links

# (a) A copied install, step by step: install into recA, copy the folder to
# recB, install into the copy and uninstall it; recA is then byte for byte
# what it was, its shortcuts too, and its own uninstall removes everything.
ENTRY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tempovar'
entry_location() { "$WINE" reg query "$ENTRY" /v InstallLocation /reg:32 </dev/null 2>/dev/null | tr -d '\r' |
    sed -nE 's/^ +InstallLocation +REG_SZ +//p'; }
silent a "${PAC[@]}" --destination "$A_W" --register
[ "$RC" = 0 ] || fail "install into recA: exit $RC: $(cat "$SHOTS/a.err")"
rm -rf "$SHOTS/recA-before" && cp -a "$A_U" "$SHOTS/recA-before"
while read -r l; do cp "$l" "$SHOTS/link-$(basename "$l")-$(basename "$(dirname "$l")")"; done < <(our_links)
cp -a "$A_U" "$B_U"
silent b "${PAC[@]}" --destination "$B_W" --register
[ "$RC" = 0 ] || fail "install into the copy: exit $RC: $(cat "$SHOTS/b.err")"
[ "$(entry_location)" = "$A_W" ] || fail "the copy took recA's entry: it names $(entry_location)"
grep -qF "Not registering in Apps & features: the entry stays the install's in $A_W, of which this folder is a copy" \
    <(messages "$B_U/install.log") || fail "the copy's run does not say why it did not register"
grep -qF "This folder holds a copy of the install in $A_W: that install keeps its shortcuts and its entry" \
    <(messages "$B_U/install.log") || fail "the copy's run does not say it is a copy"
grep -qF "Keeping Shortcut: " <(messages "$B_U/install.log") || fail "the copy's run took recA's shortcuts"
silent b-none "${PAC[@]}" --destination "$B_W" --no-group --no-desktop --no-startup
[ "$RC" = 0 ] || fail "install into the copy without shortcuts: exit $RC: $(cat "$SHOTS/b-none.err")"
uninstall b-uninstall "$B_W"
[ "$RC" = 0 ] || fail "the copy's uninstall: exit $RC: $(cat "$SHOTS/b-uninstall.out")"
[ -z "$(left_in "$B_U")" ] || fail "the copy's uninstall left: $(left_in "$B_U")"
[ "$(entry_location)" = "$A_W" ] || fail "the copy's uninstall removed recA's entry: $(entry_location)"
diff -r "$SHOTS/recA-before" "$A_U" >"$SHOTS/recA.diff" || fail "recA changed: $(head -5 "$SHOTS/recA.diff")"
while read -r l; do
    cmp -s "$l" "$SHOTS/link-$(basename "$l")-$(basename "$(dirname "$l")")" || fail "recA's shortcut changed: $l"
done < <(our_links)
uninstall a-uninstall "$A_W"
[ "$RC" = 0 ] || fail "recA's own uninstall: exit $RC: $(cat "$SHOTS/a-uninstall.out")"
[ -z "$(left_in "$A_U")" ] || fail "recA's uninstall left: $(left_in "$A_U")"
[ -z "$(links_left)" ] || fail "shortcuts after recA's uninstall: $(links_left)"
[ -z "$(entry_location)" ] || fail "recA's uninstall left its entry"

# (b) Lines planted into an install's record: a user's document, a file in
# the Windows folder, another program's file and folder, a plain file listed
# as a shortcut, another program's shortcut with its real target, a file
# reached through a folder of the install that leads out of it. Once with
# a seal computed for them (only the record's bounds keep them out), once
# appended as text (no seal covers them: damage).
DOCS_U="$ROOT_U/Documents" OTHER_U="$ROOT_U/Other Program"
WIN_FILE_W='C:\windows\tempovar-e2e.ini' WIN_FILE_U=$(win2unix 'C:\windows\tempovar-e2e.ini')
OTHER_LINK_U="$USER_DESKTOP_U/Other Program.lnk"
trap 'rm -f "$WIN_FILE_U" "$OTHER_LINK_U"' EXIT
crc32() { gzip -c | tail -c 8 | head -c 4 | od -An -tx4 | tr -d ' \n'; } # the gzip trailer's CRC-32
for how in sealed appended; do
    mkdir -p "$DOCS_U" "$OTHER_U"
    echo "the user's thesis" >"$DOCS_U/thesis.txt"
    echo "the user's notes" >"$DOCS_U/notes.txt"
    echo "another program" >"$OTHER_U/tool.exe"
    echo "a Windows file" >"$WIN_FILE_U"
    silent plant-$how "${PAC[@]}" --destination "$A_W"
    [ "$RC" = 0 ] || fail "$how: install: exit $RC: $(cat "$SHOTS/plant-$how.err")"
    # A shortcut of another name, as another program's: a real one.
    cp "$USER_DESKTOP_U/Tempovar.lnk" "$OTHER_LINK_U"
    other_link=$(od -An -tx1 <"$OTHER_LINK_U" | tr -d ' \n')
    planted="$SHOTS/planted.txt"
    printf 'F\t%s\r\nF\t%s\r\nF\t%s\r\nD\t%s\r\nL\t%s\r\nL\t%s\t%s\r\n' \
        "$ROOT_W\\Documents\\thesis.txt" "$WIN_FILE_W" "$ROOT_W\\Other Program\\tool.exe" "$ROOT_W\\Other Program\\" \
        "$ROOT_W\\Documents\\notes.txt" "C:\\users\\$USER_NAME\\Desktop\\Other Program.lnk" "${A_W}tempovar.exe" \
        >"$planted"
    ln -sfn "$DOCS_U" "$A_U/linked"
    printf 'F\t.\\linked\\thesis.txt\r\n' >>"$planted"
    rec="$A_U/install.rec"
    if [ $how = sealed ]; then
        # The seal covers every line before it, each ended by LF.
        seal=$(cat "$rec" "$planted" | tr -d '\r' | crc32)
        { cat "$planted"; printf 'S\t%s\r\n' "$seal"; } >>"$rec"
    else
        cat "$planted" >>"$rec"
    fi
    silent replant-$how "${PAC[@]}" --destination "$A_W"
    [ "$RC" = 0 ] || fail "$how: re-run: exit $RC: $(cat "$SHOTS/replant-$how.err")"
    if [ $how = sealed ]; then
        grep -qF "Ignoring what the install record names outside this install: F $WIN_FILE_W" \
            <(messages "$A_U/install.log") || fail "sealed: the ignored lines are not logged"
        grep -qF "Ignoring what the install record names outside this install: F ${A_W}linked\\thesis.txt" \
            <(messages "$A_U/install.log") || fail "sealed: a file through a link out of the install is not ignored"
        ! grep -q "is damaged" "$SHOTS/replant-$how.err" || fail "sealed: read as damage: $(cat "$SHOTS/replant-$how.err")"
    else
        grep -q "install.rec is damaged (it was cut or added to" "$SHOTS/replant-$how.err" ||
            fail "appended: the damage is not said on standard error: $(cat "$SHOTS/replant-$how.err")"
    fi
    ! grep -qiF -e "Documents" -e "tempovar-e2e" -e "Other Program" <(tr -d '\r' <"$A_U/uninstall.bat") ||
        fail "$how: the script names a planted path"
    ! grep -qiF "linked" <(tr -d '\r' <"$A_U/uninstall.bat") || fail "$how: the script names a file through the link"
    uninstall unplant-$how "$A_W"
    [ "$RC" = 0 ] || fail "$how: uninstall: exit $RC"
    rm "$A_U/linked"
    [ "$(cat "$DOCS_U/thesis.txt")" = "the user's thesis" ] || fail "$how: the user's document is gone"
    [ "$(cat "$DOCS_U/notes.txt")" = "the user's notes" ] || fail "$how: the plain file listed as a shortcut is gone"
    [ -f "$WIN_FILE_U" ] || fail "$how: the Windows file is gone"
    [ "$(cat "$OTHER_U/tool.exe")" = "another program" ] || fail "$how: another program's file is gone"
    [ "$(od -An -tx1 <"$OTHER_LINK_U" | tr -d ' \n')" = "$other_link" ] || fail "$how: another program's shortcut changed"
    [ -z "$(left_in "$A_U")" ] || fail "$how: the uninstall left: $(left_in "$A_U")"
    [ -z "$(links_left)" ] || fail "$how: shortcuts after the uninstall: $(links_left)"
    rm -f "$OTHER_LINK_U"
done

# (c) A record cut mid-line: said so on standard error, rebuilt, and the
# uninstall leaves no shortcut of ours. (d) Saved by Notepad with a
# byte-order mark, or again as "Unicode" (UTF-16): read as it is.
for how in cut bom utf16; do
    silent $how "${PAC[@]}" --destination "$A_W"
    [ "$RC" = 0 ] || fail "$how: install: exit $RC"
    rec="$A_U/install.rec"
    if [ $how = cut ]; then
        head -c $(( $(stat -c %s "$rec") / 2 )) "$rec" >"$rec.cut" && mv "$rec.cut" "$rec"
    elif [ $how = bom ]; then
        { printf '\xef\xbb\xbf'; cat "$rec"; } >"$rec.bom" && mv "$rec.bom" "$rec"
    else
        { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$rec"; } >"$rec.16" && mv "$rec.16" "$rec"
    fi
    silent re-$how "${PAC[@]}" --destination "$A_W"
    [ "$RC" = 0 ] || fail "$how: re-run: exit $RC: $(cat "$SHOTS/re-$how.err")"
    if [ $how = cut ]; then
        grep -q "install.rec is damaged" "$SHOTS/re-$how.err" || fail "cut: not said on standard error"
        grep -q "Rebuilt the install record" <(messages "$A_U/install.log") || fail "cut: not rebuilt"
    else
        [ ! -s "$SHOTS/re-$how.err" ] || fail "$how: $(cat "$SHOTS/re-$how.err")"
    fi
    ! grep -q "Keeping Shortcut" <(messages "$A_U/install.log") || fail "$how: our shortcuts read as another program's"
    uninstall un-$how "$A_W"
    [ "$RC" = 0 ] || fail "$how: uninstall: exit $RC"
    [ -z "$(left_in "$A_U")" ] || fail "$how: the uninstall left: $(left_in "$A_U")"
    [ -z "$(links_left)" ] || fail "$how: shortcuts after the uninstall: $(links_left)"
    # Also where the rebuilt record had only the disk to go by.
    [ ! -e "$USER_PROGRAMS_U/Orvanne" ] || fail "$how: the group's parent folder stays after the uninstall"
done
# (e) Another program's folder with an install.rec that proves nothing: a
# header alone, or a whole record copied from an install that stands. The
# run is refused as in a folder without one, and every file stays as it was.
silent e-a "${PAC[@]}" --destination "$A_W"
[ "$RC" = 0 ] || fail "foreign: install into recA: exit $RC: $(cat "$SHOTS/e-a.err")"
F_W="$ROOT_W\\foreign\\" F_U="$ROOT_U/foreign"
for how in header copied; do
    rm -rf "$F_U" && mkdir -p "$F_U"
    for f in tempovar.exe install.log uninstall.bat Readme.txt; do echo "another program's $f" >"$F_U/$f"; done
    if [ $how = header ]; then printf 'Tempovar setup record 2\r\n' >"$F_U/install.rec"; else cp "$A_U/install.rec" "$F_U/"; fi
    rm -rf "$SHOTS/foreign-before" && cp -a "$F_U" "$SHOTS/foreign-before"
    silent foreign-$how "${PAC[@]}" --destination "$F_W" --no-group --no-desktop --no-startup
    [ "$RC" = 1603 ] || fail "foreign, $how record: exit $RC, expected 1603: $(cat "$SHOTS/foreign-$how.err")"
    # Named as in a folder without a record (the record, setup's own, is not).
    tr -d '\r' <"$SHOTS/foreign-$how.err" | grep -qxF "Will not replace files that Tempovar did not install: \
${F_W}uninstall.bat, ${F_W}install.log, ${F_W}tempovar.exe and 1 more" ||
        fail "foreign, $how record: standard error: $(cat "$SHOTS/foreign-$how.err")"
    diff -r "$SHOTS/foreign-before" "$F_U" >"$SHOTS/foreign.diff" || fail "foreign, $how record: changed: $(head -5 "$SHOTS/foreign.diff")"
done
uninstall e-uninstall "$A_W"

# (f) One install under two names: a folder linked to it, and a drive letter
# mapped onto its parent (as subst makes one). Installed through one name and
# run again through the other: the shortcuts are this install's, remade, and
# the uninstall leaves none.
REAL_W="$ROOT_W\\real\\" REAL_U="$ROOT_U/real"
mkdir -p "$REAL_U" && ln -sfn real "$ROOT_U/via"
trap 'rm -f "$WIN_FILE_U" "$OTHER_LINK_U" "$WINEPREFIX/dosdevices/t:"' EXIT
for how in link drive; do
    clear_links
    if [ $how = link ]; then first_w="$ROOT_W\\via\\"; else
        ln -sfn "$ROOT_U" "$WINEPREFIX/dosdevices/t:" && first_w='T:\real\'
    fi
    silent alias-$how "${PAC[@]}" --destination "$first_w"
    [ "$RC" = 0 ] || fail "$how: install through $first_w: exit $RC: $(cat "$SHOTS/alias-$how.err")"
    silent alias-$how-again "${PAC[@]}" --destination "$REAL_W"
    [ "$RC" = 0 ] || fail "$how: again through $REAL_W: exit $RC: $(cat "$SHOTS/alias-$how-again.err")"
    ! grep -E "Keeping Shortcut|Taking over Shortcut" <(messages "$REAL_U/install.log") ||
        fail "$how: our shortcuts made through $first_w read as another install's"
    uninstall alias-$how-uninstall "$REAL_W"
    [ "$RC" = 0 ] || fail "$how: uninstall: exit $RC: $(tail -3 "$SHOTS/alias-$how-uninstall.out")"
    [ -z "$(links_left)" ] || fail "$how: shortcuts after the uninstall: $(links_left)"
    [ -z "$(left_in "$REAL_U")" ] || fail "$how: the uninstall left: $(left_in "$REAL_U")"
done
rm -f "$WINEPREFIX/dosdevices/t:"

# (g) One changed byte in the middle of a long record costs only what it
# touches: an install with 1,000 tiles more, then one changed byte, then a
# run of a payload without them; its uninstall leaves nothing of the first.
TILES_U="$ROOT_U/tiles"
clear_links
cp -r "$ROOT_U/pac" "$TILES_U"
mkdir -p "$TILES_U/map/more" && for k in $(seq -w 1 1000); do echo "tile $k" >"$TILES_U/map/more/t$k.map"; done
LONG_W="$ROOT_W\\long\\" LONG_U="$ROOT_U/long"
silent long --sourcepath "$ROOT_W\\tiles" --destination "$LONG_W" --no-group --no-desktop --no-startup
[ "$RC" = 0 ] || fail "long: install: exit $RC: $(cat "$SHOTS/long.err")"
# One hex digit of the second seal: that block and the next, checked from
# it, are damage; every name in them is still read as it was written.
awk '/^S\t/ && ++n == 2 { $0 = "S\t" (substr($0, 3, 1) == "0" ? "1" : "0") substr($0, 4) } { print }' \
    "$LONG_U/install.rec" >"$SHOTS/long.rec" && cp "$SHOTS/long.rec" "$LONG_U/install.rec"
silent long-again "${PAC[@]}" --destination "$LONG_W" --no-group --no-desktop --no-startup
[ "$RC" = 0 ] || fail "long: the run over the damaged record: exit $RC: $(cat "$SHOTS/long-again.err")"
grep -q "install.rec is damaged" "$SHOTS/long-again.err" || fail "long: the damage is not said: $(cat "$SHOTS/long-again.err")"
# No to the uninstall's question removes nothing, an earlier run's files included.
printf 'N\r\n' | "$WINE" cmd /c "${LONG_W}uninstall.bat" /ask >"$SHOTS/long-no.out" 2>&1 || true
[ -f "$LONG_U/map/more/t0001.map" ] && [ -f "$LONG_U/tempovar.exe" ] ||
    fail "long: No to the question removed files: $(tail -3 "$SHOTS/long-no.out")"
uninstall long-uninstall "$LONG_W"
[ "$RC" = 0 ] || fail "long: uninstall: exit $RC: $(tail -3 "$SHOTS/long-uninstall.out")"
[ -z "$(left_in "$LONG_U")" ] || fail "long: the uninstall left $(find "$LONG_U" -mindepth 1 | wc -l) file(s): $(left_in "$LONG_U")"
rm -rf "$ROOT_U"
echo "record: ok"
