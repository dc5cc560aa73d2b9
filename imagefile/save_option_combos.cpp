// imagefile/save_option_combos.cpp
//
// The save dialog's combo boxes and check box filled from CImageSaveOptions, and the palette
// and dithering fillers of the colour-depth image function. Each filler clears its combo,
// adds the entries the format and depth allow with their ids as item data, selects the
// current value (else the first entry, whose id the options then take) and enables the
// control only where the choice means something.
#include "imagefile/file_information.h"
#include "imagefile/image_saving.h"
#include "platform/win32/user/user.h"

namespace {

// Fills the combo boxes of the save dialog and of the colour-depth function, and keeps the options
// in step with what the boxes show. The small helpers wrap the combo messages, with each entry's
// id held as its item data. The choices narrow in turn: the depth decides which palettes are
// offered, and the palette decides which ditherings are, so depth, palette and dithering must be
// filled in that order. The quality and passes boxes work in two steps, a fill from a table and
// then an Init call that selects and enables.
void Clear(HWND combo)
{
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
}

void Add(HWND combo, LPCTSTR text, LONG_PTR id)
{
    const LRESULT index = SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // CB_ADDSTRING answers with a negative code on failure; setting data at such an index would be
    // pointless.
    if (index >= 0)
        SendMessage(combo, CB_SETITEMDATA, WPARAM(index), LPARAM(id));
}

LONG_PTR ItemId(HWND combo, int index)
{
    return LONG_PTR(SendMessage(combo, CB_GETITEMDATA, WPARAM(index), 0));
}

int Count(HWND combo)
{
    return int(SendMessage(combo, CB_GETCOUNT, 0, 0));
}

// Selects the entry of id, else the first one; the selected id, or `id` for an empty combo.
LONG_PTR Select(HWND combo, LONG_PTR id)
{
    const int count = Count(combo);
    for (int i = 0; i < count; ++i) {
        if (ItemId(combo, i) == id) {
            SendMessage(combo, CB_SETCURSEL, WPARAM(i), 0);
            return id;
        }
    }
    // Nothing to select, so the caller's value passes through unchanged instead of being replaced
    // by an error code.
    if (count == 0)
        return id;
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    return ItemId(combo, 0);
}

bool PaletteOffered(int id, DWORD depth)
{
    // At depth 1 the fixed, Netscape and grey palettes drop out; at 4 the fixed one stays but
    // black and white goes; at 8 all but black and white remain. Ids not named here are offered at
    // every depth.
    switch (id) {
    case kPaletteBlackAndWhite:
        return depth == 1;
    case kPaletteFixed:
        return depth != 1;
    case kPaletteNetscape:
    case kPaletteGrayScale:
        return depth == 8;
    default:
        return true;
    }
}

void AddPalettes(HWND combo, DWORD depth)
{
    int count = 0;
    const SaveChoiceRow* rows = GetPaletteTypeTable(&count);
    for (int i = 0; i < count; ++i)
        if (PaletteOffered(rows[i].id, depth))
            Add(combo, rows[i].text, rows[i].id);
}

void AddDitherings(HWND combo, WORD paletteType)
{
    int count = 0;
    const SaveChoiceRow* rows = GetDitheringTable(&count);
    // Rows whose id has bit 0x8000 set are offered with the black and white palette only.
    for (int i = 0; i < count; ++i)
        if (!(rows[i].id & 0x8000) || paletteType == kPaletteBlackAndWhite)
            Add(combo, rows[i].text, rows[i].id);
}

void AddChoices(HWND combo, const SaveChoiceRow* rows, int count)
{
    Clear(combo);
    for (int i = 0; i < count; ++i)
        Add(combo, rows[i].text, rows[i].id);
}

} // namespace

void CImageSaveOptions::FillSubformatCombo(HWND combo)
{
    Clear(combo);
    int count = 0;
    const FormatCodeRow* rows = GetFormatCodeTable(&count);
    for (int i = 0; i < count; ++i)
        if (rows[i].group == m_group && IsWritableCodeRow(&rows[i]))
            Add(combo, rows[i].subFormat ? rows[i].subFormat : "Standard", rows[i].code);
    // The selected code is handed on even if the old one was found, and an empty combo hands back
    // m_format itself.
    SelectFormatCode(DWORD(Select(combo, m_format)));
    EnableWindow(combo, Count(combo) >= 2);
}

void CImageSaveOptions::FillColorDepthCombo(HWND combo, DWORD wanted, BOOL grayAllowed)
{
    Clear(combo);
    if (!m_codeRow)
        return;
    for (DWORD bits = 1; bits < 64; ++bits) {
        if (!m_codeRow->CanSaveDepth(bits))
            continue;
        CString text;
        FormatColorDepthText(text, bits, bits == 8 && (m_codeRow->flags & kFormatGray8Only));
        Add(combo, text, LONG_PTR(bits));
    }
    // Picks the smallest depth that is not below the wanted one, relying on the ascending order of
    // the entries. With 1, 8 and 24 offered, wanted 4 gives 8, or 24 if 8 is grey only and grey is
    // not allowed; wanted 32 stops at the last entry, 24.
    const int count = Count(combo);
    int selected = 0;
    while (selected + 1 < count) {
        const DWORD bits = DWORD(ItemId(combo, selected));
        const bool grayOnly = bits == 8 && (m_codeRow->flags & kFormatGray8Only);
        if (bits < wanted || (grayOnly && !grayAllowed))
            ++selected;
        else
            break;
    }
    if (count > 0) {
        SendMessage(combo, CB_SETCURSEL, WPARAM(selected), 0);
        m_bitsPerPixel = WORD(ItemId(combo, selected));
    }
}

void CImageSaveOptions::FillPaletteCombo(HWND combo, DWORD imageDepth)
{
    Clear(combo);
    const DWORD flags = m_codeRow ? m_codeRow->flags : 0;
    AddPalettes(combo, m_bitsPerPixel);
    if (m_bitsPerPixel == 1 && (flags & kFormatBitonal))
        m_paletteType = kPaletteBlackAndWhite;
    m_paletteType = WORD(Select(combo, m_paletteType));
    // A palette matters only when the save reduces colours: a 24-bit picture saved at 8 bits
    // enables the box, an 8-bit one saved at 8 does not.
    EnableWindow(combo,
        m_bitsPerPixel <= 8 && m_bitsPerPixel < imageDepth
            && !(m_bitsPerPixel == 8 && (flags & kFormatGray8Only)));
}

void CImageSaveOptions::FillDitheringCombo(HWND combo, DWORD imageDepth)
{
    Clear(combo);
    const DWORD flags = m_codeRow ? m_codeRow->flags : 0;
    AddDitherings(combo, m_paletteType);
    m_dithering = WORD(Select(combo, m_dithering));
    EnableWindow(combo,
        m_bitsPerPixel <= 8 && m_bitsPerPixel < imageDepth
            && !(m_bitsPerPixel == 8
                && (m_paletteType == kPaletteGrayScale || (flags & kFormatGray8Only))));
}

void CImageSaveOptions::InitQualityPresetCombo(HWND combo)
{
    const DWORD both = kFormatHasQuality | kFormatQualityPresets;
    // Both flags must be set, hence the comparison with the mask rather than a plain test for
    // non-zero. The entries must already be there, as only the selection is made here.
    EnableWindow(combo, m_useKitQFactor && m_codeRow && (m_codeRow->flags & both) == both);
    m_kitQFactor = LONG(Select(combo, m_kitQFactor));
}

void CImageSaveOptions::InitPassesCombo(HWND combo)
{
    EnableWindow(combo, m_codeRow && (m_codeRow->flags & kFormatProgressive));
    m_progressive = LONG(Select(combo, m_progressive));
}

void CImageSaveOptions::InitStampCheck(HWND check) const
{
    SendMessage(check, BM_SETCHECK, m_saveWithStamp ? BST_CHECKED : BST_UNCHECKED, 0);
    EnableWindow(check, m_codeRow && (m_codeRow->flags & kFormatCanHaveStamp));
}

void FillPaletteCombo(HWND combo, DWORD depth, WORD* paletteType)
{
    Clear(combo);
    AddPalettes(combo, depth);
    // With a null pointer the list is filled but nothing is selected.
    if (paletteType)
        *paletteType = WORD(Select(combo, *paletteType));
    EnableWindow(combo, depth <= 8);
}

void FillDitheringCombo(HWND combo, DWORD depth, WORD paletteType, WORD* dithering)
{
    Clear(combo);
    AddDitherings(combo, paletteType);
    if (dithering)
        *dithering = WORD(Select(combo, *dithering));
    EnableWindow(combo, depth <= 8 && !(depth == 8 && paletteType == kPaletteGrayScale));
}

void FillQualityPresetCombo(HWND combo)
{
    int count = 0;
    const SaveChoiceRow* rows = GetQualityPresetTable(&count);
    AddChoices(combo, rows, count);
}

void FillPassesCombo(HWND combo)
{
    int count = 0;
    const SaveChoiceRow* rows = GetProgressivePassesTable(&count);
    AddChoices(combo, rows, count);
}
