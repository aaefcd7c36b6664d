#!/bin/bash
# Runs a Windows program under Wine with the build folder's own prefix.
# usage: wine-run.sh BUILD_DIR PROGRAM.exe [ARGS...]
source "$(dirname "$0")/../scripts/lib.sh"
wine_env "$(cd "$1" && pwd)"
shift
exec "$WINE" "$@"
