#!/bin/bash
# The set-up's decisions for the i686 chain (scripts/machine.sh), every line of
# the emulated branch, with the installs stubbed: the kernel's probe, qemu's
# version, the backports source taken from the machine's own mirror, the
# binfmt_misc registration, and a clear message for each failure.
set -uo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"

passed=0 failed=0
FIX=$(mktemp -d)
trap 'rm -rf "$FIX"' EXIT
# The set-up runs with the stubs and these tools only: what the machine
# itself has installed (qemu among it) must not show.
mkdir -p "$FIX/tools"
for tool in bash sh sed awk grep head tail cat tr mkdir rm chmod mktemp; do
    ln -s "$(command -v "$tool")" "$FIX/tools/$tool"
done

# A machine: apt configuration, os-release, binfmt_misc and stub commands
# that log what they are asked.
machine() {
    rm -rf "$FIX/m"
    mkdir -p "$FIX/m/apt/sources.list.d" "$FIX/m/binfmt" "$FIX/m/bin"
    APT_ETC=$FIX/m/apt OS_RELEASE=$FIX/m/os-release BINFMT_MISC=$FIX/m/binfmt
    BUILD=$FIX/m/build
    printf 'PRETTY_NAME="Debian GNU/Linux 12 (bookworm)"\nVERSION_CODENAME=bookworm\n' >"$OS_RELEASE"
    : >"$BINFMT_MISC/register"
    : >"$FIX/m/calls"
    stub apt-get '
        echo "apt-get $*" >>"$M/calls"
        [ -n "${FAIL_INSTALL:-}" ] && [ "$1" = install ] && { echo "E: Unable to locate package qemu-user"; exit 100; }
        case " $* " in *" qemu-user "*) stub_qemu 10.0.2 ;; esac
        exit 0'
    stub dpkg-query '[ -e "$M/has-${2##*=}" ] || [ -e "$M/has-${!#}" ] && echo "install ok installed"; exit 0'
    stub dpkg 'echo "dpkg $*" >>"$M/calls"; [ "$1" = --print-foreign-architectures ] && cat "$M/foreign" 2>/dev/null; exit 0'
    stub mount 'echo "mount $*" >>"$M/calls"; : >"$4/register"'
    touch "$FIX/m/has-wine32:i386"
    echo i386 >"$FIX/m/foreign"
}
stub() { # stub NAME BODY
    printf '#!/bin/bash\nM=%q\nstub_qemu() { printf "#!/bin/bash\\necho \\"qemu-i386 version %%s\\"\\n" "$1" >"$M/bin/qemu-i386"; chmod +x "$M/bin/qemu-i386"; }\n%s\n' \
        "$FIX/m" "$2" >"$FIX/m/bin/$1"
    chmod +x "$FIX/m/bin/$1"
}
# The kernel runs i386 code natively, or only once qemu is registered.
runs_i386() { [ -n "${NATIVE:-}" ] || grep -qs ':qemu-i386:' "$BINFMT_MISC/register"; }

# run_case NAME EXPECTED_RC: runs ensure_i686_chain on the machine set up so far.
run_case() {
    local name=$1 want=$2 rc=0
    (PATH="$FIX/m/bin:$FIX/tools"; set -e; ensure_i686_chain) >"$FIX/out" 2>&1 || rc=$?
    OUT=$(cat "$FIX/out")
    CALLS=$(cat "$FIX/m/calls")
    CASE=$name
    check "exit $want" [ "$rc" -eq "$want" ]
}
check() { # check WHAT COMMAND...
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAILED %s: %s\n--- output:\n%s\n--- calls:\n%s\n' "$CASE" "$what" "$OUT" "$CALLS"
    fi
}
has() { grep -qF -- "$2" <<<"$1"; }
hasnt() { ! grep -qF -- "$2" <<<"$1"; }

DEB822='Types: deb
# http://snapshot.example/archive/debian/20250520T000000Z
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main'

# The kernel runs i386 code: nothing further is installed.
machine
NATIVE=1 run_case native 0
check "no apt call" [ -z "$CALLS" ]

# A fresh machine of the other kind: no qemu at all, a deb822 mirror.
machine
rm "$FIX/m/has-wine32:i386" "$FIX/m/foreign"
printf '%s\n' "$DEB822" >"$APT_ETC/sources.list.d/debian.sources"
rm "$BINFMT_MISC/register"
run_case "no qemu, deb822" 0
check "i386 added" has "$CALLS" "dpkg --add-architecture i386"
check "wine32 installed" has "$CALLS" "install -y -qq --no-install-recommends wine32:i386"
check "backports from the machine's mirror" \
    [ "$(cat "$APT_ETC/sources.list.d/bookworm-backports.list")" = "deb http://mirror.example/debian bookworm-backports main" ]
check "qemu from backports" has "$CALLS" "install -y -qq --no-install-recommends -t bookworm-backports qemu-user"
check "binfmt_misc mounted" has "$CALLS" "mount -t binfmt_misc binfmt_misc $BINFMT_MISC"
check "registered with qemu's path" has "$(cat "$BINFMT_MISC/register")" ":$FIX/m/bin/qemu-i386:F"
check "says each step" has "$OUT" "installing: qemu-user from bookworm-backports (installed: none)"
check "says the outcome" has "$OUT" "i386 programs run through qemu-i386 10"

# The one-line form, with options, and another release.
machine
printf 'VERSION_CODENAME=trixie\n' >"$OS_RELEASE"
printf '# deb http://old.example/debian trixie main\ndeb [arch=amd64 signed-by=/k.gpg] https://one.example/debian trixie main contrib\n' \
    >"$APT_ETC/sources.list"
run_case "one-line sources.list" 0
check "backports from the one-line mirror" \
    [ "$(cat "$APT_ETC/sources.list.d/trixie-backports.list")" = "deb https://one.example/debian trixie-backports main" ]
check "no second architecture step" hasnt "$CALLS" "--add-architecture"

# Backports already configured: no second source.
machine
printf '%s\n' "$DEB822" >"$APT_ETC/sources.list.d/debian.sources"
echo "deb http://mirror.example/debian bookworm-backports main" >"$APT_ETC/sources.list.d/mine.list"
run_case "backports configured" 0
check "no source written" [ ! -e "$APT_ETC/sources.list.d/bookworm-backports.list" ]
check "qemu installed" has "$CALLS" "-t bookworm-backports qemu-user"

# qemu 10 installed and registered: nothing to do.
machine
stub qemu-i386 'echo "qemu-i386 version 10.0.2 (Debian 1:10.0.2+ds-1~bpo12+1)"'
echo ':qemu-i386:' >"$BINFMT_MISC/register"
: >"$BINFMT_MISC/qemu-i386"
run_case "qemu 10 registered" 0
check "no apt call" [ -z "$CALLS" ]

# bookworm's qemu 7 is too old: backports' is installed.
machine
printf '%s\n' "$DEB822" >"$APT_ETC/sources.list.d/debian.sources"
stub qemu-i386 'echo "qemu-i386 version 7.2.15 (Debian 1:7.2+dfsg-7+deb12u12)"'
run_case "qemu 7" 0
check "says what was there" has "$OUT" "(installed: 7)"
check "qemu installed" has "$CALLS" "-t bookworm-backports qemu-user"

# Failures say why, and end the set-up non-zero.
machine
run_case "no mirror configured" 1
check "names the missing archive" has "$OUT" "set-up failed: no Debian archive for bookworm"
check "installs nothing" hasnt "$CALLS" "install"

machine
printf '%s\n' "$DEB822" | sed 's/^Types:/Enabled: no\nTypes:/' >"$APT_ETC/sources.list.d/debian.sources"
run_case "mirror disabled" 1
check "a disabled source is no mirror" has "$OUT" "no Debian archive for bookworm"

machine
printf '%s\n' "$DEB822" >"$APT_ETC/sources.list.d/debian.sources"
FAIL_INSTALL=1 run_case "install fails" 100
check "names the step" has "$OUT" "set-up failed: installing: qemu-user from bookworm-backports"
check "shows apt's reason" has "$OUT" "E: Unable to locate package qemu-user"

machine
printf '%s\n' "$DEB822" >"$APT_ETC/sources.list.d/debian.sources"
runs_i386() { [ -n "${NATIVE:-}" ]; } # registered, yet the kernel still refuses
run_case "emulator does not run" 1
check "says so" has "$OUT" "set-up failed: i386 programs still do not run through qemu-i386"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
