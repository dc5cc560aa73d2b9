// album/mosaic_pane_settings.cpp
//
// A mosaic document's settings of its panes (CMosaicDoc, mosaic_document.h): what each of the
// window's panes shows and how (sort, filters, the top item, thumbnail marks, the view style),
// kept in the window layout, and the column widths of the data-entry forms.
#include "album/mosaic_document.h"

#include "core/settings.h"

// ---- pane properties ----------------------------------------------------------------------------

PaneRecord* CMosaicDoc::PaneOf(DWORD pane)
{
    // Pane ids are single bits, not indexes: pane 4 is panes[2] and pane 8 is panes[3]. Anything
    // else, such as 0, 3 or a mask of several panes, gives null, so callers check the result
    // before using it.
    switch (pane) {
    case 1:
        return &m_layout.panes[0];
    case 2:
        return &m_layout.panes[1];
    case 4:
        return &m_layout.panes[2];
    case 8:
        return &m_layout.panes[3];
    default:
        return nullptr;
    }
}

// Makes a getter and a setter over one PaneRecord member. For an unknown pane the getter answers
// absent and the setter does nothing. The setter marks the layout changed even when the value is
// the same as before. copyTo is pasted in as a statement after the store, so it can use the
// parameter value and runs only for a known pane; (void)0 fills the place when there is nothing to
// copy. For example, SetPaneSortField(2, 5) puts 5 in panes[1].sortKey and in
// m_settings.lastSortKey.
#define GLIMMORA_PANE_PROPERTY(Name, member, absent, copyTo)                                       \
    DWORD CMosaicDoc::GetPane##Name(DWORD pane)                                                    \
    {                                                                                              \
        const PaneRecord* record = PaneOf(pane);                                                   \
        return record ? record->member : (absent);                                                 \
    }                                                                                              \
    void CMosaicDoc::SetPane##Name(DWORD pane, DWORD value)                                        \
    {                                                                                              \
        PaneRecord* record = PaneOf(pane);                                                         \
        if (!record)                                                                               \
            return;                                                                                \
        record->member = value;                                                                    \
        m_layout.layoutChanged = 1;                                                                \
        copyTo;                                                                                    \
    }

// The first four also write to m_settings, which has one place for all panes, so the pane set last
// wins there. The others stay in the pane record. ThumbStyle alone answers 2 instead of 0 for an
// unknown pane.
GLIMMORA_PANE_PROPERTY(SortField, sortKey, 0, m_settings.lastSortKey = value)
GLIMMORA_PANE_PROPERTY(SortDescending, descending, 0, m_settings.lastDescending = value)
GLIMMORA_PANE_PROPERTY(FoundFilterA, foundFilterA, 0, m_settings.foundFilterA = value)
GLIMMORA_PANE_PROPERTY(FoundFilterB, foundFilterB, 0, m_settings.foundFilterB = value)
GLIMMORA_PANE_PROPERTY(ShowThumbNumber, showThumbNumber, 0, (void)0)
GLIMMORA_PANE_PROPERTY(ShowThumbName, showThumbName, 0, (void)0)
GLIMMORA_PANE_PROPERTY(DrawGrid, drawGrid, 0, (void)0)
GLIMMORA_PANE_PROPERTY(ShowStates, showStates, 0, (void)0)
GLIMMORA_PANE_PROPERTY(ThumbStyle, thumbStyle, 2, (void)0)

#undef GLIMMORA_PANE_PROPERTY

DWORD CMosaicDoc::GetPaneTopItem(DWORD pane)
{
    const PaneRecord* record = PaneOf(pane);
    return record ? record->topItem : 0;
}

void CMosaicDoc::SetPaneTopItem(DWORD pane, DWORD value)
{
    if (PaneRecord* record = PaneOf(pane)) {
        record->topItem = value;
        m_layout.layoutChanged = 1;
    }
}

void CMosaicDoc::SetPaneViewStyle(DWORD pane, DWORD value)
{
    // This only records the style; the view on screen is exchanged separately, by the frame's
    // ReplacePaneView.
    if (PaneRecord* record = PaneOf(pane)) {
        record->viewStyle = value;
        m_layout.layoutChanged = 1;
    }
}

// ---- data-entry layout --------------------------------------------------------------------------

namespace {
// Indexed by kind and joined to "Label" or "Data": kind 2 uses LabelCustomCX and DataCustomCX.
// Reordering or respelling the entries would detach widths already stored.
constexpr const char* kDataEntrySuffix[4] = { "AllCustomCX", "AllExifCX", "CustomCX", "ExifCX" };
} // namespace

BOOL CMosaicDoc::GetDataEntryLayout(DWORD kind, DWORD& labelWidth, DWORD& dataWidth)
{
    // Guards the array index; kind is unsigned, so one test is enough. On FALSE both widths keep
    // what the caller had in them.
    if (kind > 3)
        return FALSE;
    labelWidth = ReadSettingDword("DlgItemData", CString("Label") + kDataEntrySuffix[kind], 0);
    dataWidth = ReadSettingDword("DlgItemData", CString("Data") + kDataEntrySuffix[kind], 0);
    // TRUE says that kind was known, not that widths were ever stored for it.
    return TRUE;
}

void CMosaicDoc::SetDataEntryLayout(DWORD kind, DWORD labelWidth, DWORD dataWidth)
{
    if (kind > 3)
        return;
    // The widths go to the settings, not the window layout, so layoutChanged is left alone.
    WriteSettingDword("DlgItemData", CString("Label") + kDataEntrySuffix[kind], labelWidth);
    WriteSettingDword("DlgItemData", CString("Data") + kDataEntrySuffix[kind], dataWidth);
}
