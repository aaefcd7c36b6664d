#!/bin/bash
# The installation files are input: checked against their list of hashes
# (payload.sha256, as scripts/make-manifest writes it) before anything
# changes. A cut, emptied, changed or foreign file, or a list that cannot be
# used, is refused with 1620 and the file named, and the install and its
# entry stay exactly as they were.
source "$(dirname "$0")/common.sh"
ROOT_W='C:\e2e-payload'
ROOT_U=$(win2unix "$ROOT_W")
rm -rf "$ROOT_U"
make_demo_payload "$ROOT_U/pac"
mkdir -p "$ROOT_U/pac/map"
for i in $(seq 40); do echo "tile $i" >"$ROOT_U/pac/map/tile$i.map"; done
cp "$STANDIN" "$ROOT_U/pac/tempovar.exe" # a program of some size, to be cut
"$(dirname "$0")/../../scripts/make-manifest" "$ROOT_U/pac" >/dev/null
NO_LINKS=(--no-desktop --no-startup --no-group)
INST_W="$ROOT_W\\inst"
INST_U="$ROOT_U/inst"
ENTRY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tempovar'
entry() { "$WINE" reg query "$ENTRY" /reg:32 </dev/null 2>/dev/null | tr -d '\r' | grep -v InstallDate || true; }
snapshot() { (cd "$INST_U" && find . -exec stat -c '%n %s %Y' {} + | sort && find . -type f -exec md5sum {} + | sort); }

# (a) As released: checked, installed, and the log says so.
silent checked --sourcepath "$ROOT_W\\pac" --destination "$INST_W" "${NO_LINKS[@]}" --register
[ "$RC" = 0 ] || fail "as released: exit $RC: $(cat "$SHOTS/checked.err")"
listed=$(wc -l <"$ROOT_U/pac/payload.sha256")
messages "$INST_U/install.log" | grep -qxF "Checked the installation files: $listed file(s) as released" ||
    fail "as released: the log does not say the files were checked: $(messages "$INST_U/install.log" | head -8)"
before=$(snapshot) entry_before=$(entry)
[ -n "$entry_before" ] || fail "no entry after the first install"

# (b) Damaged copies of the same release, each refused before any change.
damage() { # damage NAME EXPECTED-TEXT COMMAND...: a copy of the payload, changed by COMMAND in its folder
    local name=$1 expected=$2
    shift 2
    rm -rf "$ROOT_U/$name"
    cp -r "$ROOT_U/pac" "$ROOT_U/$name"
    (cd "$ROOT_U/$name" && "$@")
    silent "$name" --sourcepath "$ROOT_W\\$name" --destination "$INST_W" "${NO_LINKS[@]}" --register
    [ "$RC" = 1620 ] || fail "$name: exit $RC, expected 1620: $(cat "$SHOTS/$name.err")"
    grep -qF "$expected" "$SHOTS/$name.err" || fail "$name: standard error: $(cat "$SHOTS/$name.err")"
    grep -qF "Copy the installation files again." "$SHOTS/$name.err" || fail "$name: no next step: $(cat "$SHOTS/$name.err")"
    [ "$before" = "$(snapshot)" ] || fail "$name: the install changed: $(diff <(echo "$before") <(snapshot))"
    [ "$entry_before" = "$(entry)" ] || fail "$name: the entry changed: $(entry)"
    echo "$name: 1620, $(head -c 160 "$SHOTS/$name.err")"
}
cut() { head -c 100 tempovar.exe >t && mv t tempovar.exe && : >tvlib.dll; }
damage cut "The installation files are damaged: $ROOT_W\\cut\\tempovar.exe differs from the copy that was released" cut
damage emptied "$ROOT_W\\emptied\\tvlib.dll differs" truncate -s 0 tvlib.dll
damage missing "$ROOT_W\\missing\\map\\tile7.map is missing" rm map/tile7.map
damage foreign "$ROOT_W\\foreign\\map\\planted.map is not one of the files that were released" \
    sh -c 'echo planted >map/planted.map'
damage outside "payload.sha256 cannot be used (line 2: not a plain path inside the installation files: ../setup.exe)" \
    sed -i '2s|  .*|  ../setup.exe|' payload.sha256

# (c) No list: installed as before, and said once; --require-manifest refuses.
rm -rf "$ROOT_U/unlisted" && cp -r "$ROOT_U/pac" "$ROOT_U/unlisted" && rm "$ROOT_U/unlisted/payload.sha256"
silent required --sourcepath "$ROOT_W\\unlisted" --destination "$INST_W" "${NO_LINKS[@]}" --register --require-manifest
[ "$RC" = 1620 ] || fail "--require-manifest without a list: exit $RC, expected 1620: $(cat "$SHOTS/required.err")"
grep -qF "$ROOT_W\\unlisted\\payload.sha256 is missing" "$SHOTS/required.err" || fail "required: $(cat "$SHOTS/required.err")"
[ "$before" = "$(snapshot)" ] || fail "--require-manifest: the install changed"
silent unlisted --sourcepath "$ROOT_W\\unlisted" --destination "$INST_W" "${NO_LINKS[@]}" --register
[ "$RC" = 0 ] || fail "without a list: exit $RC: $(cat "$SHOTS/unlisted.err")"
[ "$(messages "$INST_U/install.log" | grep -c "were not checked")" = 1 ] ||
    fail "without a list: the log does not say once that the files were not checked"
"$WINE" cmd /c "$INST_W\\uninstall.bat" </dev/null >/dev/null 2>&1 || true
[ -z "$(find "$INST_U" -mindepth 1 2>/dev/null)" ] || fail "the uninstall left: $(find "$INST_U" -mindepth 1)"
rm -rf "$ROOT_U"
echo "payload: ok"
