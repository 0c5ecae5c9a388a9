// The one owner of platform/handles.h that needs a header of its own: the WinInet handle's.
#include "platform/handles.h"

#include <wininet.h>

void CloseInternetHandle::operator()(void* handle) const noexcept { InternetCloseHandle(handle); }
