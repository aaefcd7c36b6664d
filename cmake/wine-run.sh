#!/bin/bash
# Runs a Windows program under Wine with the build folder's own prefix.
# usage: wine-run.sh BUILD_DIR PROGRAM.exe [ARGS...]
build=$(cd "$1" && pwd); shift
export WINEPREFIX="$build/wineprefix"
export HOME="$build/winehome"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$HOME"
exec /usr/lib/wine/wine64 "$@"
