#pragma once
// The product version, written here only: the version resource, the Apps &
// features entry, the log and (through CMake, which reads this line) the
// manifest take it from here. The two spellings below change together. The
// tests build the same program once more as a newer version, given here.
#ifndef TEMPOVAR_VERSION
#define TEMPOVAR_VERSION "6.0.0"
#endif
#define TEMPOVAR_VERSION_BINARY 6, 0, 0, 0
#define TEMPOVAR_PUBLISHER "Orvanne Works"
#define TEMPOVAR_COPYRIGHT "Copyright (C) 2026 Orvanne Works"
