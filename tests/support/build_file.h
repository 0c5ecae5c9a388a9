// Paths of files the build made, as a Windows test program under Wine must write them.
#pragma once

#include <string>
#include <string_view>

// The build hands a file's path over as the build machine writes it; Wine
// shows the Unix root as drive Z:.
inline std::string BuildFilePath(std::string_view unixPath)
{
    std::string path(unixPath);
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}
