// What the three commands see of the main window: its boxes, the quality row, the preview picture, and the
// windows it shows.
//
// The commands are plain sequences of steps over this view and the program's
// seams to files, processes and the network, so they build and run anywhere;
// the program's view is the real main window (app/main_window_view.h).
#pragma once

#include <string>
#include <string_view>

#include "text/text.h"
#include "video/engine_command.h"
#include "video/probe.h"

// The icon of a message box: none, or the exclamation mark (style value 48).
enum class MessageIcon { None, Warning };
// Whose message box it is: no owner window, or the main window's.
enum class MessageOwner { None, MainWindow };

class CommandView {
public:
    virtual ~CommandView() = default;

    // 视频链接编辑框: its text in the ANSI code page, and whether it holds
    // LinkPlaceholder exactly (decided whatever the code page).
    virtual std::string Link() const = 0;
    virtual bool LinkIsPlaceholder() const = 0;
    // 视频保存路径编辑框 and 封面保存路径编辑框, as the boxes hold them.
    virtual std::string VideoFolder() const = 0;
    virtual std::string CoverFolder() const = 0;

    // The radio button of a row of kQualities: checked, and enabled (offered).
    virtual bool IsQualityChecked(const Quality& quality) const = 0;
    virtual bool IsQualityOffered(const Quality& quality) const = 0;
    // Enables exactly the radio buttons of the labels found, leaving their
    // checked states alone.
    virtual void OfferQualities(const QualitiesFound& found) = 0;

    // 预览图片框's picture file data: exactly the bytes last set.
    virtual ByteBlock PreviewPicture() const = 0;
    virtual void SetPreviewPicture(const ByteBlock& picture) = 0;

    // A task-modal message box with an OK button and the program's GBK
    // texts; returns once it has been closed. Events are dispatched meanwhile.
    virtual void ShowMessage(MessageOwner owner, std::string_view text, std::string_view title,
                             MessageIcon icon) = 0;
    // The download-started window, modal; returns once it has been closed.
    virtual void ShowDownloadStarted() = 0;

    // While a parse runs, 解析按钮 is disabled and the busy pointer shows.
    virtual void SetParsing(bool parsing) = 0;
    // The main window has closed, or the program is ending, while a command
    // waited: it is to stop without showing anything more.
    virtual bool IsClosing() const = 0;
};
