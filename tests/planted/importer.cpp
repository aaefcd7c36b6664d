// Imports the planted DLL statically under a Windows DLL's name, as the
// program once imported such DLLs: it shows the test's planting works.
#include <windows.h>

extern "C" __declspec(dllimport) int PlantedMarker();

int main() { return PlantedMarker() == 42 ? 0 : 1; }
