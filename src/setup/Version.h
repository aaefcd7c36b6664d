#pragma once
// The product version, spelled one way in the version resource, the Apps &
// features entry and the documents.
#define TEMPOVAR_VERSION_BINARY 6, 0, 0, 0
#define TEMPOVAR_VERSION "6.0.0"
#define TEMPOVAR_PUBLISHER "Orvanne Works"
#define TEMPOVAR_COPYRIGHT "Copyright (C) 2026 Orvanne Works"
