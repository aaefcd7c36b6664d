# The machine's set-up, sourced by scripts/lib.sh: the Debian packages, the
# toolchains, and what runs the product's i386 code (natively, or through
# qemu-user registered with binfmt_misc).

PACKAGES=(cmake ninja-build g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-posix googletest
          wine wine64 fonts-wine fonts-freefont-ttf xvfb xauth x11-utils xdotool imagemagick liblnk-utils)

# Where the set-up looks and writes; the set-up's own check points them at a
# fixture (tests/machine/i686-chain.sh).
APT_ETC=${APT_ETC:-/etc/apt}
OS_RELEASE=${OS_RELEASE:-/etc/os-release}
BINFMT_MISC=${BINFMT_MISC:-/proc/sys/fs/binfmt_misc}

# One step of the set-up: says what it does, runs it quietly, and on a
# failure says which step failed and why (the command's last lines), so
# nothing ends the set-up without a word. Callers add "|| return": set -e
# does not hold inside a function called where its status is tested.
step() { # step WHAT COMMAND...
    local what=$1 out rc=0
    shift
    echo "$what"
    out=$("$@" 2>&1) || rc=$?
    [ $rc -eq 0 ] && return 0
    {
        echo "set-up failed: $what (exit $rc: $*)"
        printf '%s\n' "$out" | tail -n 20 | sed 's/^/  /'
    } >&2
    return $rc
}

# Whether a Debian package is installed (its name may carry an :arch).
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# Installs whatever is missing (needs root on a fresh Debian machine).
ensure_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do installed "$p" || missing+=("$p"); done
    [ ${#missing[@]} -eq 0 ] && return 0
    export DEBIAN_FRONTEND=noninteractive
    step "updating the package lists" apt-get update -qq || return
    step "installing: ${missing[*]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" || return
}

# A tiny static i386 program that exits with 42: whether this kernel runs
# 32-bit code itself (some hypervisors run user code in 64-bit mode only).
runs_i386() {
    local probe
    mkdir -p "$BUILD"
    probe=$(mktemp -p "$BUILD" i386-probe.XXXXXX)
    printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08'\
'\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00'\
'\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5d\x00\x00\x00\x5d\x00\x00\x00'\
'\x05\x00\x00\x00\x00\x10\x00\x00\x31\xdb\xb3\x2a\x31\xc0\x40\xcd\x80' >"$probe"
    chmod +x "$probe"
    local rc=0
    "$probe" 2>/dev/null || rc=$?
    rm -f "$probe"
    [ $rc -eq 42 ]
}

# The binfmt_misc match for i386 ELF programs, qemu's own magic and mask (the
# kernel reads the escapes).
I386_ELF_MATCH='M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

# The Debian release's code name (bookworm).
debian_codename() {
    local name
    name=$(sed -nE 's/^VERSION_CODENAME="?([a-z]+)"?$/\1/p' "$OS_RELEASE" 2>/dev/null | head -n 1)
    echo "${name:-bookworm}"
}

# The major version of the installed qemu-i386; 0 when there is none.
qemu_major() {
    command -v qemu-i386 >/dev/null 2>&1 || { echo 0; return 0; }
    local v
    v=$(qemu-i386 --version 2>/dev/null | sed -nE 's/.*version ([0-9]+).*/\1/p' | head -n 1) || true
    echo "${v:-0}"
}

# The archive this machine takes release CODENAME from, as its own apt
# configuration names it (deb822 .sources or one-line .list): a machine
# may be given any mirror.
debian_mirror() { # debian_mirror CODENAME
    local cn=$1 f
    for f in "$APT_ETC"/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk -v cn="$cn" '
            function flush() {
                if (!found && enabled && uris != "" && (" " types " ") ~ / deb / && (" " suites " ") ~ (" " cn " ")) {
                    split(uris, u, " "); print u[1]; found = 1
                }
                types = suites = uris = ""; enabled = 1
            }
            BEGIN { enabled = 1 }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            /^[A-Za-z-]+:/ {
                key = tolower($1); sub(/:.*/, "", key)
                val = $0; sub(/^[^:]*:[ \t]*/, "", val); gsub(/\t/, " ", val)
                if (key == "types") types = val
                else if (key == "suites") suites = val
                else if (key == "uris") uris = val
                else if (key == "enabled" && tolower(val) == "no") enabled = 0
            }
            END { flush() }' "$f"
    done
    for f in "$APT_ETC/sources.list" "$APT_ETC"/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk -v cn="$cn" '
            $1 != "deb" { next }
            {
                i = 2
                if ($i ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
                if ($(i + 1) == cn) print $i
            }' "$f"
    done
}

# Whether the apt configuration already names SUITE.
apt_has_suite() { # apt_has_suite SUITE
    grep -Eqs "(^|[[:space:]])$1([[:space:]]|$)" "$APT_ETC/sources.list" "$APT_ETC"/sources.list.d/*.list \
        "$APT_ETC"/sources.list.d/*.sources
}

# Adds CODENAME-backports from the machine's own Debian mirror.
add_backports() { # add_backports CODENAME
    local cn=$1 mirror
    apt_has_suite "$cn-backports" && return 0
    mirror=$(debian_mirror "$cn" | head -n 1)
    if [ -z "$mirror" ]; then
        echo "set-up failed: no Debian archive for $cn in $APT_ETC/sources.list or $APT_ETC/sources.list.d/," \
             "so $cn-backports (for qemu-user) cannot be added" >&2
        return 1
    fi
    echo "adding $cn-backports from $mirror"
    echo "deb $mirror $cn-backports main" >"$APT_ETC/sources.list.d/$cn-backports.list"
}

# What runs the product, the i686 setup.exe: 32-bit Wine in a 32-bit prefix.
# Where the kernel cannot run i386 code, qemu's user-mode emulator (10.0 from
# the release's backports; bookworm's 7.2 is too slow and crashes Wine's
# services) carries it, registered for i386 ELF through binfmt_misc.
# Idempotent: each step looks first.
ensure_i686_chain() {
    export DEBIAN_FRONTEND=noninteractive
    if ! installed wine32:i386; then
        if ! dpkg --print-foreign-architectures | grep -qx i386; then
            step "adding the i386 architecture" dpkg --add-architecture i386 || return
        fi
        step "updating the package lists" apt-get update -qq || return
        step "installing: wine32:i386" apt-get install -y -qq --no-install-recommends wine32:i386 || return
    fi
    runs_i386 && return 0
    echo "this kernel runs no i386 code: the i686 build runs under qemu's user-mode emulator"
    local cn qemu
    cn=$(debian_codename)
    qemu=$(qemu_major)
    if [ "$qemu" -lt 10 ]; then
        add_backports "$cn" || return
        step "updating the package lists" apt-get update -qq || return
        step "installing: qemu-user from $cn-backports (installed: ${qemu/#0/none})" \
            apt-get install -y -qq --no-install-recommends -t "$cn-backports" qemu-user || return
        qemu=$(qemu_major)
        if [ "$qemu" -lt 10 ]; then
            echo "set-up failed: qemu-i386 is version $qemu after the install; 10 or later is needed" >&2
            return 1
        fi
    fi
    if [ ! -e "$BINFMT_MISC/register" ]; then
        step "mounting binfmt_misc" mount -t binfmt_misc binfmt_misc "$BINFMT_MISC" || return
    fi
    if [ ! -e "$BINFMT_MISC/qemu-i386" ]; then
        # F opens the emulator now.
        step "registering qemu-i386 for i386 programs (binfmt_misc)" bash -c 'printf "%s" "$1" >"$2"' _ \
            ":qemu-i386:$I386_ELF_MATCH:$(command -v qemu-i386):F" "$BINFMT_MISC/register" || return
    fi
    if ! runs_i386; then
        echo "set-up failed: i386 programs still do not run through qemu-i386 (binfmt_misc: $BINFMT_MISC/qemu-i386)" >&2
        return 1
    fi
    echo "i386 programs run through qemu-i386 $qemu"
}
