#pragma once
#define IDI_MAIN 1
// The title picture at 96 dpi; the next four ids keep it for 120, 144, 168 and 192 dpi.
#define IDB_TITLE 100
#define IDB_TITLE_120 101
#define IDB_TITLE_144 102
#define IDB_TITLE_168 103
#define IDB_TITLE_192 104
