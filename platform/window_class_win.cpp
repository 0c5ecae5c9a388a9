// Window class registration over RegisterClassExW.
#include "platform/window_class.h"

ATOM RegisterWindowClass(const WindowClass& windowClass)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    // GetClassInfoEx answers with the class's atom.
    if (const auto atom = static_cast<ATOM>(GetClassInfoExW(instance, windowClass.name, &existing)))
        return atom;

    WNDCLASSEXW wanted{};
    wanted.cbSize = sizeof wanted;
    wanted.style = windowClass.style;
    wanted.lpfnWndProc = windowClass.procedure;
    wanted.cbWndExtra = windowClass.windowExtraBytes;
    wanted.hInstance = instance;
    wanted.hIcon = windowClass.icon;
    wanted.hIconSm = windowClass.smallIcon;
    // IDC_ARROW is an ANSI resource name under the project's settings.
    wanted.hCursor = windowClass.cursor ? windowClass.cursor : LoadCursorA(nullptr, IDC_ARROW);
    wanted.hbrBackground = windowClass.background;
    wanted.lpszClassName = windowClass.name;
    return RegisterClassExW(&wanted);
}
