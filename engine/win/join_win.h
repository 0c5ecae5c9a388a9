// Joining the two downloaded stream files into the finished MP4, through the
// engine's own joiner (engine/mp4).
#pragma once

#include <functional>
#include <string>

#include "engine/core/outcome.h"

// `audioPath` empty: a silent video. `progress` gets bytes written and the total.
Failure JoinStreamFiles(const std::wstring& videoPath, const std::wstring& audioPath,
                        const std::wstring& outPath, const std::function<void(uint64_t, uint64_t)>& progress);
