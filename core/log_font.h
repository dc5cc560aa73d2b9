// core/log_font.h
//
// The logical-font record as the library stores it (registry values, option records) is the
// GDI layer's LOGFONT: 60 bytes in the platform's field order. Stored font values depend on
// that layout, which the checks below pin. FontSpec adds the text colour and the 68-byte
// registry form the library keeps fonts in.
#pragma once

#include "platform/win32/gdi/gdi.h"

#include <cstddef>

static_assert(sizeof(LOGFONT) == 60, "stored font records are 60 bytes");
static_assert(offsetof(LOGFONT, lfItalic) == 20 && offsetof(LOGFONT, lfFaceName) == 28,
    "stored font records keep the platform's field offsets");

// A font with its text colour. Registry form: DWORD 64 (the bytes that follow and are
// used), the LOGFONT, the COLORREF.
struct FontSpec {
    LOGFONT lf {};
    DWORD color = 0;

    // Reads the binary value: when it is longer than 4 bytes, at most 64 bytes (its first
    // DWORD, limited to 64) are copied over lf and color. E_FAIL when the value is missing.
    HRESULT Load(LPCSTR section, LPCSTR valueName);
    void Save(LPCSTR section, LPCSTR valueName) const;

    // The font dialog on a copy (flags: 1 effects with the colour, 2 effects without it,
    // 4 the stored height is in points, 8 TrueType only, 16 fixed pitch only). 1 when
    // confirmed (the description takes the choice), 2 when cancelled (unchanged).
    int Choose(HWND owner, DWORD flags);
    int ChooseSimple(HWND owner, BOOL effects, BOOL heightInPoints);
};

inline constexpr DWORD kChooseFontEffects = 1;
inline constexpr DWORD kChooseFontNoColor = 2;
inline constexpr DWORD kChooseFontPoints = 4;
inline constexpr DWORD kChooseFontTrueType = 8;
inline constexpr DWORD kChooseFontFixedPitch = 16;

// The caption font the library starts from: Arial, 12 pixels, normal weight.
void InitDefaultLogFont(LOGFONT* lf);
// The stock variable-width font at height -8, with face in place of its own when given
// (at most 31 characters).
void InitGuiLogFont(LOGFONT* lf, LPCSTR face);

// Screen points and pixels by the screen's vertical resolution; the value unchanged when the
// screen cannot be asked.
int PointsToPixels(int points);
int PixelsToPoints(int pixels);
// -lfHeight for a height of 0 or less, else the made font's cell less its internal leading.
int GetFontCharHeight(const LOGFONT& lf);
// The made font's height plus its external leading (-lfHeight when none can be made).
int GetFontLineHeight(const LOGFONT& lf);
// For a LOGFONT whose height is in points: the line height in twips.
int GetFontLineHeightTwips(const LOGFONT& lf);
