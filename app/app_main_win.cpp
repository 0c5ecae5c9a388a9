// The program's entry point.
#include <windows.h>

#include "app/app_start.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return AppStart(); }
