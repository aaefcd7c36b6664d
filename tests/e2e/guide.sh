#!/bin/bash
# The deployment guide's command lines, as written in docs/deploying.md, run
# through cmd as Intune, Configuration Manager and a Group Policy start-up
# script run them, each on a "machine" that still has Tempovar 5.5: the
# detection the guide gives does not take 5.5 for installed, the install
# migrates it, the detection then finds 6.x, and the uninstall removes it.
source "$(dirname "$0")/common.sh"
GUIDE="$(dirname "$0")/../../docs/deploying.md"
DIST_W='C:\e2e-guide\Tempovar'
DIST_U=$(win2unix "$DIST_W")
rm -rf "$(win2unix 'C:\e2e-guide')"
make_demo_payload "$DIST_U/pac"
cp "$SETUP" "$DIST_U/setup.exe"
INST_U=$(win2unix 'C:\Program Files\Orvanne Works\Tempovar')

# The text of the guide's "- NAME: `COMMAND`" line in the section that starts with HEADING.
command_of() { # command_of HEADING NAME
    awk -v h="$1" -v n="- $2: \`" 'index($0, "## ") == 1 { on = index($0, h) > 0 } on && index($0, n) == 1 {
        s = substr($0, length(n) + 1); print substr(s, 1, index(s, "`") - 1); exit }' "$GUIDE"
}
# Runs a command line as written, from a one-line batch file in the
# distribution folder (its working folder, as the tools have it); the whole
# exit code goes to RC.
run_line() { # run_line NAME LINE
    rm -f "$SHOTS/$1.code"
    printf '%s\r\n' "$2" >"$DIST_U/$1.bat"
    (cd "$DIST_U" && "$WINE" "$EXITCODE" "Z:$SHOTS/$1.code" cmd.exe /c "$1.bat") </dev/null >"$SHOTS/$1.out" 2>&1 || true
    RC=$(tr -d '\r\n' <"$SHOTS/$1.code" 2>/dev/null || echo none)
}
KEY=$(grep -oE 'HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\[A-Za-z]+' "$GUIDE" | head -1)
[ -n "$KEY" ] || fail "the guide names no registry key to detect"
# The guide's detection: DisplayVersion 6.0.0 or later in the 32-bit view.
detected() {
    local v
    v=$("$WINE" reg query "$KEY" /v DisplayVersion /reg:32 </dev/null 2>/dev/null | tr -d '\r' | awk '$1 == "DisplayVersion" { print $3 }')
    [ -n "$v" ] && [ "$(printf '%s\n6.0.0\n' "$v" | sort -V | head -1)" = "6.0.0" ]
}
# Each recipe starts on a machine without anything of Tempovar 6 or of an
# earlier recipe: no Orvanne Works folder in Program Files or ProgramData
# (where the Group Policy marker goes), no entry in either hive or view, no
# shared shortcuts, no log.
PROGRAM_DATA_U=$(win2unix 'C:\ProgramData')
fresh_machine() {
    rm -rf "$(win2unix 'C:\Program Files\Orvanne Works')" "$(win2unix 'C:\Program Files (x86)\Orvanne Works')" \
        "$PROGRAM_DATA_U/Orvanne Works" "$COMMON_MENU_U/Programs/Orvanne" "$COMMON_DESKTOP_U/Tempovar.lnk" \
        "$COMMON_STARTUP_U/Tempovar.lnk" "$(win2unix 'C:\windows\Temp')/tempovar-setup.log"
    local hive view
    for hive in HKLM HKCU; do
        for view in 32 64; do
            "$WINE" reg delete "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tempovar" /f /reg:$view \
                >/dev/null 2>&1 </dev/null || true
        done
    done
}
fake_55() {
    fresh_machine
    mkdir -p "$INST_U"
    echo "5.5 program" >"$INST_U/tempovar.exe"
    echo "5.5 clocks" >"$INST_U/tvclocks.tvd"
    echo "5.5 help" >"$INST_U/help.pdf"
}
check_installed() { # check_installed RECIPE
    [ "$(cat "$INST_U/data/tvclocks.tvd" 2>/dev/null)" = "5.5 clocks" ] || fail "$1: the 5.5 data was not migrated"
    [ ! -e "$INST_U/help.pdf" ] || fail "$1: the obsolete 5.5 file stayed"
    detected || fail "$1: the guide's detection does not find the install"
    if [ "${WINE_WOW64:-}" = 1 ]; then
        # As on 64-bit Windows: the 32-bit program's entry is in the 32-bit
        # view (WOW6432Node to a 64-bit reader), and the install folder is the
        # literal one, not the Program Files (x86) a 32-bit program's
        # %ProgramFiles% names.
        "$WINE" reg query "HKLM\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tempovar" \
            /v DisplayVersion /reg:64 </dev/null >/dev/null 2>&1 || fail "$1: no entry under WOW6432Node"
        ! "$WINE" reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tempovar" /reg:64 \
            </dev/null >/dev/null 2>&1 || fail "$1: the entry is in the 64-bit view"
        [ ! -e "$(win2unix 'C:\Program Files (x86)\Orvanne Works')" ] || fail "$1: installed into Program Files (x86)"
    fi
}
check_removed() { # check_removed RECIPE
    ! detected || fail "$1: still detected after the uninstall"
    [ ! -e "$INST_U/tempovar.exe" ] && [ ! -e "$INST_U/data" ] || fail "$1: the uninstall left $(find "$INST_U" | head -5)"
}

for recipe in "Microsoft Intune" "Configuration Manager"; do
    if [ "$recipe" = "Microsoft Intune" ]; then install="Install command" uninstall="Uninstall command"
    else install="Installation program" uninstall="Uninstall program"; fi
    in_line=$(command_of "$recipe" "$install")
    out_line=$(command_of "$recipe" "$uninstall")
    [ -n "$in_line" ] && [ -n "$out_line" ] || fail "$recipe: no command lines in the guide"
    fake_55
    ! detected || fail "$recipe: a 5.5 install is detected as installed"
    run_line install "$in_line"
    [ "$RC" = 0 ] || fail "$recipe: '$in_line' ended with $RC: $(cat "$SHOTS/install.out")"
    check_installed "$recipe"
    run_line uninstall "$out_line"
    [ "$RC" = 0 ] || fail "$recipe: '$out_line' ended with $RC"
    check_removed "$recipe"
done

# The Group Policy start-up script, with the share replaced by the distribution folder.
fake_55
awk '/^## Group Policy/ { on = 1 } on && /^```bat$/ { grab = 1; next } grab && /^```$/ { exit } grab' "$GUIDE" |
    sed "s|\\\\\\\\server\\\\share\\\\Tempovar|$(sed 's|\\|\\\\|g' <<<"$DIST_W")|" | sed 's/$/\r/' >"$DIST_U/startup.bat"
grep -qF "$DIST_W\\setup.exe" "$DIST_U/startup.bat" || fail "Group Policy: no setup.exe line in the script: $(cat "$DIST_U/startup.bat")"
marker_u="$PROGRAM_DATA_U/Orvanne Works/tempovar-6.0.0.installed"
[ ! -e "$PROGRAM_DATA_U/Orvanne Works" ] || fail "Group Policy: the machine is not fresh"
run_line gpo "call startup.bat"
[ "$RC" = 0 ] || fail "Group Policy: the script ended with $RC"
check_installed "Group Policy"
[ -f "$marker_u" ] || fail "Group Policy: no marker of the finished run: $(cat "$SHOTS/gpo.out")"
# The next start skips the machine.
echo "changed" >"$INST_U/Readme.txt"
run_line gpo-again "call startup.bat"
[ "$(cat "$INST_U/Readme.txt")" = "changed" ] || fail "Group Policy: the script ran setup again on an installed machine"
run_line gpo-uninstall "$(command_of "Microsoft Intune" "Uninstall command")"
check_removed "Group Policy"
fresh_machine
echo "guide: ok"
