#!/bin/bash
# An objdump that also reports an import of a Windows 8 function: the imports
# check must fail on it. usage: REAL_OBJDUMP=... objdump-with-newer-import.sh -p EXE
"$REAL_OBJDUMP" "$@" | awk '{ print } /DLL Name: KERNEL32/ { getline; print; print "\t81000\t  100  GetSystemTimePreciseAsFileTime" }'
