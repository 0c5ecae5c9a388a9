// What the three buttons of the main window do: parse, download, save cover.
#pragma once

#include "commands/command_view.h"

// 解析按钮: the link's video id, the cover lookup, the quality probe, the cover
// picture, then the outcome in a message box. A press while a parse runs (the
// probe's waits dispatch events) starts nothing; so does one after the main
// window has closed during the probe, and then no message is shown.
void OnParse(CommandView& view);

// 下载视频按钮: starts the engine for the first checked quality and shows the
// download-started window; asks for a parse first when none is checked.
void OnDownload(CommandView& view);

// 保存封面按钮: writes the preview picture's bytes into the cover folder under
// the name from the last cover-lookup reply.
void OnSaveCover(CommandView& view);
