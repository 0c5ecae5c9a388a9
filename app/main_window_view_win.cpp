// The commands' view of the main window, over the window's control operations.
#include "app/main_window_view.h"

#include "platform/message_box.h"
#include "platform/pumping_wait.h"
#include "ui/download_started_window.h"
#include "ui/link_box.h"
#include "ui/main_window.h"

namespace {

// quality.radio counts from 1, so radio 3 reads QualityRadios[2].
int RadioOf(const Quality& quality) { return QualityRadios[static_cast<size_t>(quality.radio - 1)]; }

}  // namespace

std::string MainWindowView::Link() const { return GetBoxText(main_, IDC_视频链接编辑框); }

// Asks the link box itself rather than comparing Link()'s text.
bool MainWindowView::LinkIsPlaceholder() const
{
    return LinkBoxHoldsPlaceholder(Control(main_, IDC_视频链接编辑框));
}

std::string MainWindowView::VideoFolder() const { return GetBoxText(main_, IDC_视频保存路径编辑框); }

std::string MainWindowView::CoverFolder() const { return GetBoxText(main_, IDC_封面保存路径编辑框); }

bool MainWindowView::IsQualityChecked(const Quality& quality) const
{
    return IsRadioChecked(main_, RadioOf(quality));
}

// Offered means the radio is enabled. A disabled radio keeps its check, so a quality can read as
// checked without being offered.
bool MainWindowView::IsQualityOffered(const Quality& quality) const
{
    return IsControlEnabled(main_, RadioOf(quality));
}

// found is indexed in kQualities order. Each entry enables or disables the matching radio, and
// neither changes its check.
void MainWindowView::OfferQualities(const QualitiesFound& found)
{
    // Through the window, which keeps the quality row reachable with Tab.
    for (size_t row = 0; row < kQualities.size(); ++row)
        SetControlEnabled(main_, RadioOf(kQualities[row]), found[row]);
}

ByteBlock MainWindowView::PreviewPicture() const { return GetControlPicture(main_, IDC_预览图片框); }

void MainWindowView::SetPreviewPicture(const ByteBlock& picture)
{
    SetControlPicture(main_, IDC_预览图片框, picture);
}

// Only MessageOwner::MainWindow gives the box an owner, and only MessageIcon::Warning adds an
// icon. Every box has just an OK button.
void MainWindowView::ShowMessage(MessageOwner owner, std::string_view text, std::string_view title,
                                 MessageIcon icon)
{
    ::ShowMessage(owner == MessageOwner::MainWindow ? main_ : nullptr, text, title,
                  MB_OK | (icon == MessageIcon::Warning ? MB_ICONEXCLAMATION : 0));
}

void MainWindowView::ShowDownloadStarted() { ShowDownloadStartedWindow(main_); }

// While the optional holds a BusyWindow over the parse button, the tests see that button disabled.
// Resetting it, or dropping the view, ends that state.
void MainWindowView::SetParsing(bool parsing)
{
    if (parsing)
        busy_.emplace(main_, IDC_解析按钮);
    else
        busy_.reset();
}

// Either a pending program quit or a destroyed window counts as closing. The commands check this
// to end silently, leaving any WM_QUIT for the event loop.
bool MainWindowView::IsClosing() const { return ProgramIsQuitting() || !IsWindow(main_); }
