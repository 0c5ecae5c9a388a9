// The commands' view of the real main window.
#pragma once

#include <windows.h>

#include <optional>

#include "commands/command_view.h"
#include "ui/busy_window.h"

// Reads and writes the main window's controls, shows the program's message
// boxes (no owner, or the main window) and the download-started window over
// it. Made for one command and dropped after it.
class MainWindowView final : public CommandView {
public:
    explicit MainWindowView(HWND main) : main_(main) {}

    std::string Link() const override;
    bool LinkIsPlaceholder() const override;
    std::string VideoFolder() const override;
    std::string CoverFolder() const override;
    bool IsQualityChecked(const Quality& quality) const override;
    bool IsQualityOffered(const Quality& quality) const override;
    void OfferQualities(const QualitiesFound& found) override;
    ByteBlock PreviewPicture() const override;
    void SetPreviewPicture(const ByteBlock& picture) override;
    void ShowMessage(MessageOwner owner, std::string_view text, std::string_view title,
                     MessageIcon icon) override;
    void ShowDownloadStarted() override;
    void SetParsing(bool parsing) override;
    bool IsClosing() const override;

private:
    HWND main_;
    std::optional<BusyWindow> busy_;
};
