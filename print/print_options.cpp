// print/print_options.cpp
//
// PrintOptions: defaults, the settings values, the exchange with the print dialogs and the
// margin checks; and the font helpers the layouts measure their text lines with.
#include "print/print_options.h"

#include "core/settings.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

// Holds the print choices that layouts share and carries them between a settings section, the
// print dialogs and the check made before printing. Loading falls back on what the object already
// holds, so the constructor or Reset has to have filled it first. Margins stay in twips inside the
// object and become inches only on the way to and from a dialog. The font is stored as one binary
// record, and the measuring helpers turn its point height into a line height in twips.
// CheckMargins changes no option and reports the first rule that a margin breaks.
HRESULT PrintFont::Load(PrintFont* spec, LPCTSTR section, LPCTSTR valueName)
{
    if (!spec)
        return E_INVALIDARG;
    BYTE* data = nullptr;
    const DWORD size = ReadSettingBinary(section, valueName, &data);
    std::unique_ptr<BYTE[]> owned(data);
    // Without the four length bytes the subtraction below would wrap round to a huge size.
    if (!data || size < sizeof(DWORD))
        return E_FAIL;
    DWORD length = 0;
    std::memcpy(&length, data, sizeof length);
    // At most the font and colour, and never more than the value holds.
    const size_t take = std::min<size_t>({ length, 64, size - sizeof(DWORD) });
    // The caller's font and colour go in first and the stored bytes over them, so a short value
    // replaces only the front part. With length 60 and a 64-byte value, take is 60: the font is
    // replaced and the colour stays.
    BYTE record[64] = {};
    std::memcpy(record, &spec->font, sizeof(LOGFONT));
    std::memcpy(record + sizeof(LOGFONT), &spec->color, sizeof(COLORREF));
    std::memcpy(record, data + sizeof(DWORD), take);
    std::memcpy(&spec->font, record, sizeof(LOGFONT));
    std::memcpy(&spec->color, record + sizeof(LOGFONT), sizeof(COLORREF));
    // A stored face name may fill the whole array without a terminator.
    spec->font.lfFaceName[LF_FACESIZE - 1] = '\0';
    return S_OK;
}

void PrintFont::Save(const PrintFont* spec, LPCTSTR section, LPCTSTR valueName)
{
    if (!spec)
        return;
    // 4 bytes of length, 60 of LOGFONT and 4 of colour; the length counts the 64 that follow it.
    BYTE value[68];
    const DWORD length = 64;
    std::memcpy(value, &length, 4);
    std::memcpy(value + 4, &spec->font, sizeof(LOGFONT));
    std::memcpy(value + 4 + sizeof(LOGFONT), &spec->color, sizeof(COLORREF));
    WriteSettingBinary(section, valueName, value, sizeof value);
}

void InitPrintLogFont(LOGFONT* font)
{
    std::memset(font, 0, sizeof *font);
    font->lfHeight = -12;
    font->lfWeight = 400;
    font->lfCharSet = DEFAULT_CHARSET;
    font->lfOutPrecision = OUT_TT_PRECIS;
    font->lfQuality = 1;
    std::strcpy(font->lfFaceName, "Arial");
}

TEXTMETRIC MeasurePrintFont(HDC hdc, const LOGFONT& font, LONG height)
{
    LOGFONT lf = font;
    lf.lfHeight = height;
    HFONT made = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(hdc, made);
    // Starts as zeros, so a failed measurement gives zero heights instead of random ones.
    TEXTMETRIC tm {};
    GetTextMetrics(hdc, &tm);
    // The font has to leave the DC before it can be deleted.
    SelectObject(hdc, old);
    DeleteObject(made);
    return tm;
}

LONG PrintFontLineHeightTwips(const LOGFONT* font)
{
    if (!font)
        return 0;
    // Measured on a 96-dpi device at twenty times the size, so rounding to whole pixels
    // costs a twentieth of a pixel of the real height.
    HDC dc = CreateCompatibleDC(nullptr);
    // A height of -12 points becomes -12 * 1920 / 72 = -320 pixels; the sign is kept, so it still
    // means character height.
    const TEXTMETRIC tm = MeasurePrintFont(dc, *font, MulDiv(font->lfHeight, 96 * 20, 72));
    DeleteDC(dc);
    // Back from 1920 dpi to twips: a line of 400 pixels gives 400 * 1440 / 1920 = 300.
    return MulDiv(tm.tmHeight + tm.tmExternalLeading, 1440, 96 * 20);
}

LONG InchesToTwips(double inches)
{
    // Rounding lets a margin survive the trip through a dialog; truncating could lose a twip when
    // the product falls just below a whole number.
    return static_cast<LONG>(std::lround(inches * 1440.0));
}

PrintOptions::PrintOptions()
    : m_fileName("Glimmora.prn")
{
    Reset();
}

// Leaves both file names alone. The margins of 720 twips are half an inch.
void PrintOptions::Reset()
{
    m_printToFile = FALSE;
    m_pictureMethod = 1;
    InitPrintLogFont(&m_font.font);
    m_font.color = 0;
    m_marginLeft = m_marginTop = m_marginRight = m_marginBottom = 720;
}

namespace {

// Ties a value name's ending to its member, so loading and saving walk the same table and cannot
// use different names.
struct Margin {
    const char* name;
    LONG PrintOptions::*field;
};

constexpr Margin kMargins[] = {
    { "Left", &PrintOptions::m_marginLeft },
    { "Top", &PrintOptions::m_marginTop },
    { "Right", &PrintOptions::m_marginRight },
    { "Bottom", &PrintOptions::m_marginBottom },
};

void LoadMargins(PrintOptions& options, LPCTSTR section, const char* prefix)
{
    for (const auto& m : kMargins) {
        // The prefix "Margin" and the name "Left" make the value "MarginLeft".
        const CString name = CString(prefix) + m.name;
        options.*m.field = static_cast<LONG>(
            ReadSettingDword(section, name, static_cast<DWORD>(options.*m.field)));
    }
}

void SaveMargins(const PrintOptions& options, LPCTSTR section, const char* prefix)
{
    // The cast to DWORD is undone by the cast in LoadMargins, so a negative margin comes back as
    // the same number.
    for (const auto& m : kMargins)
        WriteSettingDword(section, CString(prefix) + m.name, static_cast<DWORD>(options.*m.field));
}

} // namespace

int PrintOptions::Load(LPCTSTR section)
{
    m_printToFile = ReadSettingDword(section, "PrintToFile", m_printToFile) != 0;
    // A copy, so that the fallback text is not the very string being written to.
    const CString name = m_fileName;
    ReadSettingString(section, "PrintToFileName", name, m_fileName);
    m_pictureMethod = ReadSettingDword(section, "FastPicturePrinting", m_pictureMethod);
    // The result is ignored on purpose: when it fails, the present font stays.
    PrintFont::Load(&m_font, section, "Font");
    LoadMargins(*this, section, "Margin");
    return 0;
}

int PrintOptions::Save(LPCTSTR section) const
{
    WriteSettingDword(section, "PrintToFile", m_printToFile ? 1 : 0);
    WriteSettingString(section, "PrintToFileName", m_fileName);
    WriteSettingDword(section, "FastPicturePrinting", m_pictureMethod);
    PrintFont::Save(&m_font, section, "Font");
    SaveMargins(*this, section, "Margin");
    return 0;
}

BOOL PrintOptions::GetPrintToFile(char* buffer) const
{
    if (m_printToFile && buffer)
        std::snprintf(buffer, 260, "%s", static_cast<LPCTSTR>(m_fileName));
    // Printing to a file wins over the document file. The answer is TRUE here even without a
    // buffer, so a caller can just ask.
    if (!m_printToFile && !m_documentFile.IsEmpty()) {
        if (buffer)
            std::snprintf(buffer, 260, "%s", static_cast<LPCTSTR>(m_documentFile));
        return TRUE;
    }
    return m_printToFile;
}

void PrintOptions::SetDocumentFile(LPCTSTR name)
{
    m_documentFile = name ? name : "";
}

void PrintOptions::SetPrintToFile(LPCTSTR name)
{
    if (!name) {
        m_printToFile = FALSE;
        return;
    }
    m_printToFile = TRUE;
    m_fileName = name;
}

void PrintOptions::ToDialog(PrintOptionsDialogData* d) const
{
    d->printToFile = m_printToFile;
    d->fileName = m_fileName;
    d->pictureMethod = m_pictureMethod;
    d->font = m_font;
    d->marginTop = m_marginTop / 1440.0;
    d->marginRight = m_marginRight / 1440.0;
    d->marginLeft = m_marginLeft / 1440.0;
    d->marginBottom = m_marginBottom / 1440.0;
}

// Takes the values as they come, negative margins included; CheckMargins is where they are
// refused.
void PrintOptions::FromDialog(const PrintOptionsDialogData* d)
{
    m_printToFile = d->printToFile;
    m_fileName = d->fileName;
    m_pictureMethod = d->pictureMethod;
    m_font = d->font;
    m_marginTop = InchesToTwips(d->marginTop);
    m_marginRight = InchesToTwips(d->marginRight);
    m_marginLeft = InchesToTwips(d->marginLeft);
    m_marginBottom = InchesToTwips(d->marginBottom);
}

BOOL PrintOptions::CheckMargins(CString* message, const PageInfo* page, BOOL skipPageTest) const
{
    auto fail = [&](const char* text) {
        if (message)
            *message = text;
        return FALSE;
    };
    // Cleared first, so a message left from an earlier check does not outlive a success.
    if (message)
        message->Empty();
    if (m_marginLeft < 0)
        return fail("Left margin is negative.");
    if (m_marginRight < 0)
        return fail("Right margin is negative.");
    if (m_marginTop < 0)
        return fail("Top margin is negative.");
    if (m_marginBottom < 0)
        return fail("Bottom margin is negative.");
    if (skipPageTest || !page)
        return TRUE;
    // The page's width and height are those of the upright sheet: 12240 x 15840 in landscape is
    // checked as 15840 wide and 12240 high.
    const LONG width = page->landscape ? page->height : page->width;
    const LONG height = page->landscape ? page->width : page->height;
    // Equal counts as too much, since nothing would be left to print on: 6120 + 6120 fails on a
    // width of 12240.
    if (m_marginLeft + m_marginRight >= width)
        return fail("Sum of left and right margins exceeds page width.");
    if (m_marginTop + m_marginBottom >= height)
        return fail("Sum of top and bottom margins exceeds page height.");
    return TRUE;
}
