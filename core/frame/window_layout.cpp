// core/frame/window_layout.cpp
//
// The pane records and the window layout: construction defaults, pane lookup by pane bit and
// their stream form (the album's stream "WINDOW"). The registry form is CCorvaDoc's.
#include "core/frame/window_layout.h"

#include "core/archive_values.h"
#include "platform/afx/archive.h"

namespace {

using glimmora::ReadDword;
using glimmora::ReadWord;

constexpr DWORD kLayoutVersion = 0x10009;

// The system colours the layout starts with (button face, window text, highlighted text,
// button text, button shadow of the default scheme).
constexpr COLORREF kColorBtnFace = 0xF0F0F0;
constexpr COLORREF kColorWindowText = 0x000000;
constexpr COLORREF kColorHighlightText = 0xFFFFFF;
constexpr COLORREF kColorBtnText = 0x000000;
constexpr COLORREF kColorBtnShadow = 0xA0A0A0;

} // namespace

// --- PaneRecord ------------------------------------------------------------------------------

BOOL PaneRecord::Differs(const PaneRecord& o) const
{
    if (&o == this)
        return FALSE;
    return showThumbNumber != o.showThumbNumber || showThumbName != o.showThumbName
        || thumbStyle != o.thumbStyle || drawGrid != o.drawGrid || viewStyle != o.viewStyle
        || showStates != o.showStates;
}

void PaneRecord::Copy(const PaneRecord& o)
{
    sortKey = o.sortKey;
    descending = o.descending;
    foundFilterA = o.foundFilterA;
    topItem = o.topItem;
    showThumbNumber = o.showThumbNumber;
    showThumbName = o.showThumbName;
    drawGrid = o.drawGrid;
    thumbStyle = o.thumbStyle;
    viewStyle = o.viewStyle;
    foundFilterB = o.foundFilterB;
    showStates = o.showStates;
}

void PaneRecord::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The top item's word holds its low half; the high half goes into the word before it,
        // which layouts of earlier writers leave 0 and their readers skip, so that a pane
        // scrolled past row 65,535 comes back where it was.
        ar << kLayoutVersion << sortKey << descending << DWORD(0) << (topItem >> 16)
           << static_cast<WORD>(topItem) << showThumbNumber << showThumbName << thumbStyle
           << viewStyle << foundFilterA << drawGrid << foundFilterB;
        valueList.Serialize(ar);
        ar << showStates;
        return;
    }
    const DWORD version = ReadDword(ar);
    ar >> sortKey >> descending;
    ReadDword(ar);
    DWORD highHalf = ReadDword(ar);
    // More than a half word there was never written by this record: not a row number.
    if (highHalf > 0xFFFF)
        highHalf = 0;
    topItem = (highHalf << 16) | ReadWord(ar);
    ar >> showThumbNumber >> showThumbName >> thumbStyle >> viewStyle >> foundFilterA >> drawGrid
        >> foundFilterB;
    valueList.Serialize(ar);
    if (version >= 0x10002)
        ar >> showStates;
}

// --- CWindowLayout ---------------------------------------------------------------------------

CWindowLayout::CWindowLayout()
    : colorBk(kColorBtnFace)
    , colorText(kColorWindowText)
    , colorSelText(kColorHighlightText)
    , colorNumber(kColorBtnText)
    , colorGrid(kColorBtnShadow)
{
}

PaneRecord* CWindowLayout::GetPane(DWORD paneBit)
{
    switch (paneBit) {
    case 1:
        return &panes[0];
    case 2:
        return &panes[1];
    case 4:
        return &panes[2];
    case 8:
        return &panes[3];
    default:
        return nullptr;
    }
}

void CWindowLayout::Serialize(CArchive& ar)
{
    WindowPlacementRecord& p = placement;
    if (ar.IsStoring()) {
        ar << kLayoutVersion << p.length << p.flags << p.showCmd << DWORD(p.minX) << DWORD(p.minY)
           << DWORD(p.maxX) << DWORD(p.maxY);
        for (LONG v : p.normal)
            ar << static_cast<DWORD>(v);
        ar << layoutMosaic << layoutWin << alwaysOnTop;
        for (PaneRecord& pane : panes)
            pane.Serialize(ar);
        dockState.Serialize(ar);
        for (LONG v : splitter)
            ar << static_cast<DWORD>(v);
        ar << syncSelection << savedLayoutCode;
        dockedPane.Serialize(ar);
        ar << DWORD(0) << DWORD(0) << DWORD(0);
        for (DWORD v : spare)
            ar << v;
        ar << colorBk << colorText << colorSelText << colorNumber << colorGrid;
        return;
    }
    const DWORD version = ReadDword(ar);
    auto readLong = [&]() { return static_cast<LONG>(ReadDword(ar)); };
    ar >> p.length >> p.flags >> p.showCmd;
    p.minX = readLong();
    p.minY = readLong();
    p.maxX = readLong();
    p.maxY = readLong();
    for (LONG& v : p.normal)
        v = readLong();
    ar >> layoutMosaic >> layoutWin >> alwaysOnTop;
    for (PaneRecord& pane : panes)
        pane.Serialize(ar);
    dockState.Serialize(ar);
    for (LONG& v : splitter)
        v = readLong();
    ar >> syncSelection >> savedLayoutCode;
    dockedPane.Serialize(ar);
    ReadDword(ar);
    ReadDword(ar);
    ReadDword(ar);
    if (version >= 0x10008) {
        for (DWORD& v : spare)
            ar >> v;
    }
    if (version >= 0x10009)
        ar >> colorBk >> colorText >> colorSelText >> colorNumber >> colorGrid;
}

void SetPlacementNumbers(WindowPlacementRecord& placement, const int (&numbers)[10])
{
    placement.flags = static_cast<DWORD>(numbers[0]);
    placement.showCmd = static_cast<DWORD>(numbers[1]);
    placement.minX = numbers[2];
    placement.minY = numbers[3];
    placement.maxX = numbers[4];
    placement.maxY = numbers[5];
    for (int i = 0; i < 4; ++i)
        placement.normal[i] = numbers[6 + i];
}
