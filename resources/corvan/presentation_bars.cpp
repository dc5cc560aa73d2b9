// resources/corvan/presentation_bars.cpp
//
// The pad's two tool bars as tables, with the icon names of their commands and the names their
// tool tips give. No two commands of one bar share a name, so that no two buttons look alike.
#include "resources/corvan/presentation_bars.h"

#include "platform/afx/tool_bar.h"
#include "resources/corvan/frame_bars.h"

#include <iterator>
#include <mutex>
#include <vector>

namespace {

// The full-screen view: copy, move and link the picture; image shift; captions and effects;
// the turns (drop-down); best fit; delete; bookmark and sound; movie; previous and next; exit.
const UINT kViewBar[] = { 36895, 36896, 36897, 0, 37124, 0, 36900, 32910, 0, 36769, 0, 36546, 0,
    32783, 0, 32837, 36420, 0, 32965, 0, 32982, 32981, 0, 36763 };
// The slideshow: file information, captions and sound; begin; previous, pause and next; end;
// exit.
const UINT kSlideshowBar[]
    = { 37141, 37142, 37140, 0, 37138, 0, 32982, 36893, 32981, 0, 37139, 0, 36763 };

// Image Shift (37124) and the captions (37142, 36900) have no standard name: they are drawn.
const BarIconNames kPadIconNames[] = {
    { 36895, { "edit-copy" } }, // Copy To
    { 36896, { "go-jump" } }, // Move To
    { 36897, { "insert-link" } }, // Link To: a chain, even scaled from another size
    { 32910, { "applications-graphics" } }, // Effects
    { 36769, { "object-rotate-right" } }, // the turns of the file
    { 36546, { "zoom-fit-best" } }, // Best Fit
    { 32783, { "edit-delete" } }, // Delete File
    { 32837, { "bookmark-new" } }, // Toggle Bookmark
    { 36420, { "audio-volume-high" } }, // Play Sound, the item's own
    { 32965, { "video-x-generic" } }, // Play Movie
    { 32982, { "go-previous" } }, // Previous Image
    { 32981, { "go-next" } }, // Next Image
    { 36763, { "window-close", "application-exit" } }, // Exit
    { 37141, { "dialog-information" } }, // File Info
    { 37140, { "audio-volume-high" } }, // the show's Sound
    { 37138, { "media-skip-backward", "go-first" } }, // Begin
    { 36893, { "media-playback-pause" } }, // Pause
    { 37139, { "media-skip-forward", "go-last" } }, // End
};

struct Tip {
    UINT command;
    const char* name;
};

const Tip kTips[] = {
    { 36895, "Copy To" },
    { 36896, "Move To" },
    { 36897, "Link To" },
    { 37124, "Image Shift" },
    { 36900, "Display Captions" },
    { 32910, "Effects" },
    { 36769, "Rotate File" },
    { 36546, "Best Fit" },
    { 32783, "Delete File" },
    { 32837, "Toggle Bookmark" },
    { 36420, "Play Sound" },
    { 32965, "Play Movie" },
    { 32982, "Previous Image" },
    { 32981, "Next Image" },
    { 36763, "Exit" },
    { 37141, "File Info" },
    { 37142, "Captions" },
    { 37140, "Sound" },
    { 37138, "Begin" },
    { 36893, "Pause" },
    { 37139, "End" },
};

} // namespace

BarPictureSet PresentationBarPictureSet()
{
    return { kPadPictureSide, kPadIconNames, std::size(kPadIconNames) };
}

BOOL RegisterPresentationBars(HINSTANCE module)
{
    static std::once_flag once;
    static std::vector<DWORD> strips[2];
    static glimmora::afx::ToolBarResource rows[2];
    std::call_once(once, [] {
        const BarPictureSet set = PresentationBarPictureSet();
        strips[0] = MakeDesktopToolBarPictures(kViewBar, std::size(kViewBar), set);
        strips[1] = MakeDesktopToolBarPictures(kSlideshowBar, std::size(kSlideshowBar), set);
        rows[0] = { IDR_PRESENT_VIEW_BAR, kPadPictureSide, kPadPictureSide, kViewBar,
            std::size(kViewBar), strips[0].data() };
        rows[1] = { IDR_PRESENT_SLIDESHOW_BAR, kPadPictureSide, kPadPictureSide, kSlideshowBar,
            std::size(kSlideshowBar), strips[1].data() };
    });
    return glimmora::afx::RegisterToolBarResources(module, rows, std::size(rows));
}

const char* PresentationBarTip(UINT command)
{
    for (const Tip& tip : kTips)
        if (tip.command == command)
            return tip.name;
    return nullptr;
}
