#pragma once
#define IDI_MAIN 1
#define IDB_TITLE 100
