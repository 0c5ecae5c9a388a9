/* A hidden Windows process that keeps Wine's desktop alive between test programs,
   so each test starts warm. scripts/wine-lib.sh starts it and ends it.
   With an argument ("ready") it only makes its window and ends: run to the end
   with its output going nowhere, it has brought the prefix's desktop and services
   up, so no test program starts them (they would inherit the test's output, and
   CTest would wait for them). */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    (void)previous;
    (void)show;
    WNDCLASSA windowClass = {0};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "VantrelWineKeepalive";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA("VantrelWineKeepalive", "", 0, 0, 0, 0, 0, NULL, NULL, instance, NULL);
    if (commandLine && commandLine[0]) return window ? 0 : 1;
    MSG message;
    while (GetMessageA(&message, NULL, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}
