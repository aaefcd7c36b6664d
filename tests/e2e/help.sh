#!/bin/bash
# --help prints the usage once per "-h"/"--help" (and /?, -?) and ends by itself; with
# standard output closed the error box shows and the window still opens.
source "$(dirname "$0")/common.sh"
out="$SHOTS/help.txt"
timeout 60 "$WINE" "$SETUP" -h --destination 'C:\x' --help </dev/null >"$out" 2>/dev/null ||
    fail "setup.exe --help did not end by itself"
printf '%s\n' "Tempovar Installer Parameters" "USAGE:" \
    "setup.exe [--install] [--sourcepath <filepath>] [--destination <filepath>]" "" "-h, --help" \
    "      Request this information" "--install" "      Use the installer in install mode (GUI) <DEFAULT>" \
    "--sourcepath <filepath>" "      Specifies the location of the source files to install" \
    "--destination [<filepath>]" "      Specifies the location of the Tempovar application directory" \
    "--silent (also /S, /silent, /verysilent, /quiet, /qn, in any case)" "      Installs at once with no window and no message; the exit code tells the outcome" \
    "--passive (also /passive, /qb, in any case)" "      Installs at once, showing the progress in the window, which then closes itself" \
    "--log <filepath> (also /LOG=<filepath>, /log <filepath>, /l*v <filepath>)" "      Also saves the log of the run to this file" \
    "--no-desktop" "      Makes no shortcut to Tempovar on the desktop" \
    "--no-startup" "      Does not start Tempovar automatically when Windows starts" \
    "--no-group" "      Makes no program group" \
    "--group <folderpath>" "      Specifies the program group folder" \
    "--all-users" "      Makes the shortcuts for every user of this machine" \
    "--register" "      Adds Tempovar to Apps & features, where deployment tools look for installed programs" \
    "--close-applications" "      Closes the programs that hold files the install replaces (Tempovar running), then starts again those it closed" \
    "--allow-downgrade" "      Installs even over a newer version of Tempovar" \
    "--require-manifest" "      Refuses installation files that come without their list of hashes (payload.sha256)" \
    "/norestart, /SUPPRESSMSGBOXES (in any case)" \
    "      Accepted for the tools that add them: setup never restarts Windows, and an unattended run shows no box" \
    "/?, -?" "      The same as --help" "" "EXIT CODES:" "0     installed" \
    "32    a file the run would replace is in use (Tempovar is running); nothing was changed" \
    "112   the disk has too little space for the install; nothing was changed" \
    "1602  the user cancelled or closed the window, or declined to replace files" \
    "1603  the install failed; the log and standard error say why" \
    "1612  the installation files were not found; nothing was changed" \
    "1618  another setup is running; nothing was changed" \
    "1620  the installation files are damaged or cannot be checked; nothing was changed" \
    "1622  the --log file cannot be written; nothing was changed" \
    "1638  a newer version of Tempovar is installed; nothing was changed (see --allow-downgrade)" \
    "1639  invalid command line; nothing was changed" \
    "" >"$SHOTS/usage.txt"
diff <(cat "$SHOTS/usage.txt" "$SHOTS/usage.txt") <(tr -d '\r' <"$out") || fail "usage text differs"
# The switches Windows users type for help: the usage, and no window.
for sw in '/?' '-?'; do
    timeout 60 "$WINE" "$SETUP" "$sw" </dev/null >"$out" 2>/dev/null || fail "setup.exe $sw did not end by itself"
    diff "$SHOTS/usage.txt" <(tr -d '\r' <"$out") || fail "setup.exe $sw: usage text differs"
done

"$WINE" "$SETUP" --help </dev/null >&- 2>/dev/null &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
wait_box "^setup$" || fail "no error box for a closed standard output"
sleep 0.5
import -window root "$SHOTS/io-error.png"
answer_box "$BOX" Return || fail "the error box does not close with Enter"
w=$(wait_window) || fail "the setup window did not open"
sleep 1
kill -0 $pid 2>/dev/null || fail "the window should stay open after the error"
key "$w" alt+c
wait_exit $pid 20 || fail "Alt+C did not end the program"
echo "help: ok"
