#!/bin/bash
# Fails unless the program imports Windows' KnownDLLs only (those Windows 7
# and Windows 10/11 both list under Session Manager\KnownDLLs: Windows loads
# them from its own folder, never from the program's), its PE header
# states Windows 7 (6.1) as the minimum version, and it imports no function
# that Windows 7 lacks (those a MinGW build can come to import are listed).
# usage: check-imports.sh OBJDUMP PROGRAM.exe
set -euo pipefail
objdump=$1 exe=$2
headers=$("$objdump" -p "$exe")
dlls=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)
echo "$exe imports:" $dlls
allowed='^(kernel32|user32|gdi32|shell32|ole32|oleaut32|advapi32|comdlg32|msvcrt|shlwapi)\.dll$'
bad=$(echo "$dlls" | grep -Ev "$allowed" || true)
if [ -n "$bad" ]; then echo "not a KnownDLL (the loader would look in the program's folder first): $bad"; exit 1; fi

version() { awk -v k="$1" '$1 == k { print $2; exit }' <<<"$headers"; }
os="$(version MajorOSystemVersion).$(version MinorOSystemVersion)"
sub="$(version MajorSubsystemVersion).$(version MinorSubsystemVersion)"
echo "minimum Windows version in the header: OS $os, subsystem $sub"
if [ "$os" != "6.1" ] || [ "$sub" != "6.1" ]; then echo "the header should state Windows 7 (6.1)"; exit 1; fi

# Functions of Windows 8 and later.
newer='^(GetSystemTimePreciseAsFileTime|CreateFile2|CopyFile2|WaitOnAddress|WakeByAddressSingle|WakeByAddressAll|'\
'GetCurrentThreadStackLimits|SetThreadDescription|GetThreadDescription|InitializeSynchronizationBarrier|'\
'EnterSynchronizationBarrier|DeleteSynchronizationBarrier|CreateFileMappingFromApp|MapViewOfFileFromApp|'\
'VirtualAllocFromApp|AddDllDirectory|RemoveDllDirectory|SetDefaultDllDirectories|GetProcessMitigationPolicy|'\
'SetProcessMitigationPolicy|PrefetchVirtualMemory|GetFirmwareType|GetOverlappedResultEx|GetPackageFamilyName|'\
'GetCurrentPackageId|GetCurrentPackageFullName|CreateRemoteThreadEx2|GetDpiForWindow|GetDpiForSystem|'\
'SetProcessDpiAwarenessContext|SetThreadDpiAwarenessContext|AdjustWindowRectExForDpi|GetSystemMetricsForDpi|'\
'EnableNonClientDpiScaling|SystemParametersInfoForDpi|GetSystemDpiForProcess|GetDpiForMonitor|'\
'SetProcessDpiAwareness|GetPointerType|EnableMouseInPointer|SetThreadpoolTimerEx|SetThreadpoolWaitEx|'\
'GetSystemFirmwareTable|VirtualAlloc2|MapViewOfFile3|CreateFileMapping2|DiscardVirtualMemory|OfferVirtualMemory|'\
'ReclaimVirtualMemory|GetIntegratedDisplaySize|GetAppContainerNamedObjectPath|RoInitialize|RoUninitialize)$'
imports=$(awk '/DLL Name:/ { inside = 1; next } inside && NF >= 3 && $1 ~ /^[0-9a-f]+$/ { print $3 }' <<<"$headers" | sort -u)
late=$(grep -E "$newer" <<<"$imports" || true)
if [ -n "$late" ]; then echo "imports newer than Windows 7:" $late; exit 1; fi
# The product (the 32-bit file) calls none of the functions endpoint
# protection weighs against an unsigned file; a threading run-time would
# bring them unasked.
if grep -q "file format pei-i386" <<<"$headers"; then
    flagged=$(grep -xE 'SetThreadContext|GetThreadContext|SuspendThread|SetSystemTime|CreateRemoteThread|WriteProcessMemory' \
        <<<"$imports" || true)
    if [ -n "$flagged" ]; then echo "imports the program never calls:" $flagged; exit 1; fi
fi
echo "$(wc -l <<<"$imports") imported functions, none newer than Windows 7"
