// tests/slideshow/presentation_test_support.h
//
// What the presentation's tests share, headless and on a desktop: photos of one colour, the
// grid list of a folder's window the shows start from, and a wipe slow enough to look at a
// slide half-way through its coming on.
#pragma once

#include "slideshow/model/effect_files.h"
#include "slideshow/model/slideshow_profile.h"

#include "platform/afx/wnd.h"
#include "platform/imaging/kit.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace glimmora::test {

// A JPEG of width x height in one colour.
inline void WriteFlatPhoto(
    const std::string& path, COLORREF colour, LONG width = 320, LONG height = 240)
{
    KitBitmap bitmap {};
    ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, width, height, 24, KIT_ORDER_BGR,
                  nullptr, KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    KitFillBitmap(&bitmap, colour);
    ASSERT_EQ(KitSaveFile(path.c_str(), &bitmap, KIT_FMT_JFIF, 24, 0, KIT_SAVE_OVERWRITE, nullptr),
        KIT_SUCCESS);
    KitFreeBitmap(&bitmap);
}

// The grid list inside a folder's window.
inline HWND GridWindow(HWND frame)
{
    HWND grid = glimmora::automation::FindWindowByControlId(frame, AFX_IDW_PANE_FIRST);
    while (HWND inner
        = grid ? glimmora::automation::FindWindowByControlId(grid, AFX_IDW_PANE_FIRST) : nullptr)
        grid = inner;
    return grid;
}

// The kit's effects file (the one a show reads its effects' timing from) with the one effect
// of code at that grain and delay.
inline void SaveKitEffectTiming(LONG code, DWORD grain, DWORD delay)
{
    EffectTable table;
    auto entry = std::make_unique<EffectEntry>();
    entry->key = EffectKey::Kit(code);
    entry->grain = grain;
    entry->delay = delay;
    table.Add(std::move(entry));
    ASSERT_TRUE(SaveEffectSetFile(table, kEffectKindKit));
}

// The profile's image effect becomes the kit's wipe from left to right, each slide coming on
// for as long as an effect may take (ten seconds).
inline void UseSlowWipe(CSlideShowProfile& profile)
{
    SaveKitEffectTiming(2000, 8, 100);
    profile.settings.imageEffect.SetEffectParams(EffectKey::Kit(2000), EffectParams {}, 1);
    profile.settings.showEffects = 1;
}

} // namespace glimmora::test
