// core/item_slideshow_hook.cpp
#include "core/item_slideshow_hook.h"

#include <atomic>

namespace {

// Set once at the start, before any window asks.
std::atomic<decltype(ItemSlideShowSetup::edit)> g_edit { nullptr };
std::atomic<decltype(ItemSlideShowSetup::defaults)> g_defaults { nullptr };

} // namespace

// The two pointers are stored one after the other, not as a pair.
void SetItemSlideShowSetup(const ItemSlideShowSetup* setup)
{
    g_edit = setup ? setup->edit : nullptr;
    g_defaults = setup ? setup->defaults : nullptr;
}

BOOL EditItemSlideShowSettings(
    std::vector<BYTE>& settings, BOOL album, CCorvaDoc* document, CWnd* parent)
{
    // Loaded once, so the pointer tested is the pointer called even if the setup is removed in
    // between.
    const auto edit = g_edit.load();
    return edit ? edit(settings, album, document, parent) : FALSE;
}

void GetDefaultItemSlideShowSettings(std::vector<BYTE>& settings)
{
    // Cleared first, so old settings never survive when no setup is installed.
    settings.clear();
    if (const auto defaults = g_defaults.load())
        defaults(settings);
}
