#!/bin/bash
# The product file as Windows shows it: an icon for every size Explorer,
# Start and Settings use, and one spelling of the version everywhere (the
# version resource, the Apps & features entry, the deployment guide).
source "$(dirname "$0")/common.sh"
info=$("$WINE" "$RESINFO" "Z:$SETUP" </dev/null 2>&1 | tr -d '\r') || fail "resinfo: $info"
echo "$info"
for size in 16 20 24 32 40 48 64 256; do
    grep -qx "icon $size" <<<"$info" || fail "no $size px image in the icon"
done
field() { sed -n "s/^$1=//p" <<<"$info"; }
version=$(sed -n 's/^#define TEMPOVAR_VERSION "\(.*\)"$/\1/p' "$(dirname "$0")/../../src/setup/Version.h")
[ -n "$version" ] || fail "no version in Version.h"
[ "$(field FileVersion)" = "$version" ] || fail "FileVersion $(field FileVersion), expected $version"
[ "$(field ProductVersion)" = "$version" ] || fail "ProductVersion $(field ProductVersion), expected $version"
[ "$(field FixedFileVersion)" = "$version.0" ] || fail "the binary version $(field FixedFileVersion) is not $version"
[[ "$(field LegalCopyright)" == "Copyright (C) "*" Orvanne Works" ]] || fail "LegalCopyright: $(field LegalCopyright)"
[ "$(field CompanyName)" = "Orvanne Works" ] || fail "CompanyName: $(field CompanyName)"
guide="$(dirname "$0")/../../docs/deploying.md"
others=$(grep -oP '(?<![0-9.])6\.[0-9]+(\.[0-9]+)*' "$guide" | sort -u | grep -vxF "$version" || true)
[ -z "$others" ] || fail "the deployment guide spells the version otherwise: $others"
echo "product: ok"
