#!/bin/bash
# A DLL planted beside setup.exe, in a downloads folder, under the name of
# a Windows DLL that is no KnownDLL (or a usual hijack name), with Wine told
# to prefer such a file as Windows' loader does: setup never loads it,
# whether it prints its usage, opens its window or installs. A program that
# imports such a DLL statically does load it: the planting works. Wine's own
# built-in DLLs load some names for any program that imports the KnownDLLs
# setup imports (Windows takes a KnownDLL's imports from its own folder): a
# program with those imports and no code shows which, and setup may load no
# other.
source "$(dirname "$0")/common.sh"
ROOT_W='C:\e2e-planted'
ROOT_U=$(win2unix "$ROOT_W")
rm -rf "$ROOT_U"
MARKS_U="$ROOT_U/markers"
mkdir -p "$MARKS_U"
export TV_PLANTED_MARKERS="$ROOT_W\\markers"
NAMES=(uxtheme wtsapi32 rstrtmgr oleacc comctl32 version dwmapi cryptbase profapi)
overrides=$(IFS=,; echo "${NAMES[*]}")
export WINEDLLOVERRIDES="winemenubuilder.exe=d;$overrides=n,b"
markers() { ls "$MARKS_U"; }
seen() { echo "$1: $(markers | tr '\n' ' ')"; } # what was loaded, Wine's own included
beyond_wine() { comm -23 <(markers | sort) <(printf '%s\n' $wine_own | sort); } # what setup loaded itself

# The check can fail: the importer loads its planted wtsapi32.dll.
mkdir -p "$ROOT_U/importer"
cp "$BUILD/tests/planted-import/planted_importer.exe" "$BUILD/tests/planted-import/wtsapi32.dll" "$ROOT_U/importer/"
"$WINE" "$ROOT_W\\importer\\planted_importer.exe" </dev/null >/dev/null 2>&1 || fail "the importer did not run"
[ "$(markers)" = "wtsapi32.dll.loaded" ] || fail "the planted DLL was not loaded by a program that imports it: $(markers)"
rm -f "$MARKS_U"/*

DOWN_U="$ROOT_U/Downloads"
mkdir -p "$DOWN_U"
cp "$SETUP" "$DOWN_U/setup.exe"
for n in "${NAMES[@]}"; do cp "$BUILD/tests/planted.dll" "$DOWN_U/$n.dll"; done
make_demo_payload "$DOWN_U/pac"
SETUP="$DOWN_U/setup.exe"

# What Wine itself loads for the imports alone.
cp "$BUILD/tests/planted_bare.exe" "$DOWN_U/"
"$WINE" "$ROOT_W\\Downloads\\planted_bare.exe" </dev/null >/dev/null 2>&1 || fail "the bare program did not run"
wine_own=$(markers)
echo "loaded by Wine's own DLLs for the KnownDLLs' imports alone: ${wine_own:-none}"
rm -f "$MARKS_U"/*

timeout 120 "$WINE" "$SETUP" '/?' </dev/null >"$SHOTS/planted-usage.out" 2>/dev/null || fail "setup.exe /? failed"
grep -q "Tempovar Installer Parameters" "$SHOTS/planted-usage.out" || fail "/?: no usage text"
seen "/?"
[ -z "$(beyond_wine)" ] || fail "/? loaded a planted DLL: $(beyond_wine)"

"$WINE" "$SETUP" </dev/null >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
w=$(wait_window) || fail "the setup window did not open"
key "$w" alt+c
wait_exit $pid 20 || fail "Alt+C did not end the program"
seen "window"
[ -z "$(beyond_wine)" ] || fail "the window loaded a planted DLL: $(beyond_wine)"

silent planted --destination "$ROOT_W\\inst" --no-desktop --no-startup --no-group --register
[ "$RC" = 0 ] || fail "silent install beside planted DLLs: exit $RC: $(cat "$SHOTS/planted.err")"
[ -f "$ROOT_U/inst/tempovar.exe" ] || fail "nothing installed"
seen "silent install"
[ -z "$(beyond_wine)" ] || fail "the install loaded a planted DLL: $(beyond_wine)"
"$WINE" cmd /c "$ROOT_W\\inst\\uninstall.bat" </dev/null >/dev/null 2>&1 || true
rm -rf "$ROOT_U"
echo "planted: ok, none of ${NAMES[*]} loaded by setup"
