// album/mosaic_customize.cpp
//
// The Customize command of a mosaic document: the dialog (given by the layer of the views,
// above this one, through a hook) shows the thumbnails' size and compression, the pane layout,
// each pane's view and look, the colours and synchronised selection; what it changed is taken
// into the window layout, the thumbnails are made again when their size or compression
// changed, and the panes are rebuilt or one pane's view exchanged.
#include "album/mosaic_document.h"
#include "album/mosaic_frame.h"
#include "core/frame/pane_layout.h"

#include <mutex>

namespace {

// Carries the window's settings to the Customize dialog and back by value. OnCustomize fills a
// CustomizeValues from the layout and thumbnail settings, the hook's dialog edits that copy, and
// only IDOK hands it to ApplyCustomize, so a cancelled dialog changes nothing. ApplyCustomize
// first works out what differs, then stops the background work, exchanges or rebuilds views, saves
// the settings and starts the thumbnail saver again. Pane i is known throughout by its bit in this
// table, the value a view answers to kHintQueryPane.
const DWORD kPaneBits[4] = { 1, 2, 4, 8 };

// Held only while the pointer is read or written. The dialog runs on a copy of it, outside the
// lock, so an open dialog does not block SetCustomizeDialogHook.
std::mutex g_hookLock;
CustomizeDialogHook g_hook = nullptr; // guarded by g_hookLock

// The window layout's colour of the dialog's colour index.
DWORD& ColorOfDialogIndex(CWindowLayout& layout, int index)
{
    // This order is the dialog's, not that of ColorSlot in mosaic_document.cpp: index 2 is the
    // number colour here but the selected text there. The two kinds of index must not be mixed.
    switch (index) {
    case 0:
        return layout.colorBk;
    case 1:
        return layout.colorText;
    case 2:
        return layout.colorNumber;
    case 3:
        return layout.colorGrid;
    default:
        return layout.colorSelText;
    }
}

// Fills the dialog and also serves as the "before" side of the comparison in ApplyCustomize. A new
// pane field has to be added here, in operator!= and in the copying back, or its change is lost or
// goes unnoticed.
CustomizeValues::Pane PaneValues(const PaneRecord& pane)
{
    CustomizeValues::Pane out;
    out.viewStyle = pane.viewStyle;
    out.showName = pane.showThumbName;
    out.showNumber = pane.showThumbNumber;
    out.thumbStyle = pane.thumbStyle;
    out.drawGrid = pane.drawGrid;
    out.showStates = pane.showStates;
    return out;
}

bool operator!=(const CustomizeValues::Pane& a, const CustomizeValues::Pane& b)
{
    return a.viewStyle != b.viewStyle || a.showName != b.showName || a.showNumber != b.showNumber
        || a.thumbStyle != b.thumbStyle || a.drawGrid != b.drawGrid || a.showStates != b.showStates;
}

} // namespace

void SetCustomizeDialogHook(CustomizeDialogHook hook)
{
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_hook = hook;
}

CustomizeDialogHook GetCustomizeDialogHook()
{
    std::lock_guard<std::mutex> guard(g_hookLock);
    return g_hook;
}

void CMosaicDoc::OnUpdateCustomize(CCmdUI* pCmdUI)
{
    BOOL enable = GetCustomizeDialogHook() != nullptr;
    // A browser needs only the dialog. Other windows also need layoutWin to be 0, and an album
    // must be writable; IsStorageReadOnly counts an album without storage as read-only.
    if (enable && !IsBrowser())
        enable = m_layout.layoutWin == 0 && !(IsAlbum() && IsStorageReadOnly());
    pCmdUI->Enable(enable);
}

void CMosaicDoc::OnCustomize()
{
    const CustomizeDialogHook hook = GetCustomizeDialogHook();
    auto* frame = dynamic_cast<CBaseFrame*>(GetFrame());
    if (!hook || !frame)
        return;
    CustomizeValues values;
    values.windowKind = frame->GetWindowKind();
    // A view that answers with no valid pane bit leaves activePane at its initial value.
    if (CView* active = frame->GetActiveView())
        if (const DWORD_PTR bit = QueryView(active, kHintQueryPane, 0);
            PaneSlotIndex(static_cast<DWORD>(bit)) >= 0)
            values.activePane = static_cast<DWORD>(bit);
    values.layoutCode = m_layout.layoutMosaic;
    values.thumbWidth = m_settings.sizeCX;
    values.thumbHeight = m_settings.sizeCY;
    values.compression = m_settings.compression;
    values.sync = m_layout.syncSelection != 0;
    for (int i = 0; i < 5; ++i)
        values.colors[i] = ColorOfDialogIndex(m_layout, i);
    for (int i = 0; i < 4; ++i)
        values.panes[i] = PaneValues(m_layout.panes[i]);
    if (hook(frame, values) != IDOK)
        return;
    ApplyCustomize(values);
}

void CMosaicDoc::ApplyCustomize(const CustomizeValues& values)
{
    auto* frame = dynamic_cast<CBaseFrame*>(GetFrame());
    for (int i = 0; i < 5; ++i)
        ColorOfDialogIndex(m_layout, i) = values.colors[i];
    m_layout.layoutChanged = 1;
    m_layout.syncSelection = values.sync ? 1 : 0;
    // Compared before the assignments below overwrite the old values.
    const BOOL thumbnailsChanged = m_settings.sizeCX != values.thumbWidth
        || m_settings.sizeCY != values.thumbHeight || m_settings.compression != values.compression;
    m_settings.sizeCX = values.thumbWidth;
    m_settings.sizeCY = values.thumbHeight;
    m_settings.compression = values.compression;
    DWORD changedPanes = 0;
    DWORD changedStyles = 0;
    for (int i = 0; i < 4; ++i) {
        PaneRecord& pane = m_layout.panes[i];
        const CustomizeValues::Pane& now = values.panes[i];
        // Must come before the fields are copied. The view style is part of this comparison, so
        // changedStyles is a subset of changedPanes: a new style in the third pane (i = 2) sets
        // bit 4 in both, a changed showName only in changedPanes.
        if (PaneValues(pane) != now)
            changedPanes |= kPaneBits[i];
        if (pane.viewStyle != now.viewStyle)
            changedStyles |= kPaneBits[i];
        pane.viewStyle = now.viewStyle;
        pane.showThumbName = now.showName;
        pane.showThumbNumber = now.showNumber;
        pane.thumbStyle = now.thumbStyle;
        pane.drawGrid = now.drawGrid;
        pane.showStates = now.showStates;
    }

    // The views' workers and the saver stop before thumbnails are reset and views replaced.
    // StopThumbnailSaver also writes thumbnails still pending, so it has to run before they are
    // marked for remaking.
    Notify(nullptr, kHintStopViewWork, 0);
    StopThumbnailSaver();
    if (thumbnailsChanged)
        MarkThumbnailsForRemaking();
    // m_layout still holds the old layout code here; it is replaced only in the other branch.
    if (values.layoutCode == m_layout.layoutMosaic) {
        // The views of the changed panes: the same style takes its look again, another style
        // gets a view of that style in its place.
        for (int i = 0; i < 4 && frame; ++i) {
            if (!(changedPanes & kPaneBits[i]))
                continue;
            CView* view = nullptr;
            // Searched afresh for each pane, because ChangeView may have altered the view list in
            // the previous round.
            for (POSITION pos = GetFirstViewPosition(); pos && !view;) {
                CView* candidate = GetNextView(pos);
                if (QueryView(candidate, kHintQueryPane, 0) == kPaneBits[i])
                    view = candidate;
            }
            // A pane without a view needs no update now; its new settings are already in the
            // layout.
            if (!view)
                continue;
            if (!(changedStyles & kPaneBits[i])) {
                QueryView(view, kHintDisplayChanged, 0);
                continue;
            }
            SetCurrentItem(nullptr);
            CPaneLayout(frame, this).ChangeView(view, kPaneBits[i]);
        }
    } else {
        SetCurrentItem(nullptr);
        // The splitter sizes belonged to the old arrangement of panes, so they are reset before
        // the rebuild.
        for (LONG& size : m_layout.splitter)
            size = -1;
        m_layout.layoutMosaic = values.layoutCode;
        if (auto* mosaicFrame = dynamic_cast<CMosaicFrame*>(frame))
            mosaicFrame->RebuildPanes();
        else if (frame)
            CPaneLayout(frame, this).Rebuild();
    }
    Notify(nullptr, kHintPanesChanged, 0);
    if (thumbnailsChanged) {
        // These copies follow the new size and compression only when one of them changed, and
        // before the views are told to display again.
        m_settings.viewSizeCX = m_settings.sizeCX;
        m_settings.viewSizeCY = m_settings.sizeCY;
        m_settings.compressionCopy = m_settings.compression;
        Notify(nullptr, kHintDisplayChanged, 0);
    }
    SaveSettings();
    // Needed even when no thumbnail setting changed: the saver was stopped unconditionally above,
    // and this starts it again and ends with EndUpdate.
    OnThumbnailSettingsApplied();
}
