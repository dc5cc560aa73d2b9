// imagefile/acquisition/twain_settings.cpp
//
// The TWAIN record's load, save and reset, and the error texts.
#include "imagefile/acquisition/twain_settings.h"

#include "core/settings.h"
#include "core/string_resources.h"

#include <cstring>

namespace {

constexpr const char* kSection = "TWAIN";

// Zeroes the whole field before copying at most 35 characters, so the text is cut to fit, ends in
// a null and leaves no bytes of an older, longer text behind it. A null text gives an empty field.
void CopyText(char (&field)[36], LPCTSTR text)
{
    std::memset(field, 0, sizeof field);
    std::strncpy(field, text ? text : "", sizeof field - 1);
}

// One row ties a settings key to the member it fills and to the value that stands for "not set".
// Reset, load and save all walk the same table, so a row added here is covered by the three of
// them.
struct IntSetting {
    const char* name;
    int TwainSettings::*field;
    int fallback;
};

// The level fallback 2000 lies outside -1000..1000, so it cannot be mistaken for a real brightness
// or contrast; for these two, -1 is a valid level.
const IntSetting kIntSettings[] = {
    { "PixelType", &TwainSettings::pixelType, -1 },
    { "Bits", &TwainSettings::bits, -1 },
    { "Resolution", &TwainSettings::resolution, -1 },
    { "XPos", &TwainSettings::x, -1 },
    { "YPos", &TwainSettings::y, -1 },
    { "Width", &TwainSettings::width, -1 },
    { "Height", &TwainSettings::height, -1 },
    { "Brightness", &TwainSettings::brightness, kTwainDefaultLevel },
    { "Contrast", &TwainSettings::contrast, kTwainDefaultLevel },
    { "Orientation", &TwainSettings::orientation, -1 },
};

struct ErrorRow {
    int code;
    const char* text;
};

const ErrorRow kErrors[] = {
    { -79, "Source manager not found" },
    { -80, "Failure due to unknown causes" },
    { -81, "Not enough memory to perform operation" },
    { -82, "No Data Source" },
    { -83, "DS is connected to max possible apps" },
    { -84, "DS or DSM reported error, app shouldn't" },
    { -85, "Unknown capability" },
    { -86, "Unrecognized MSG DG DAT combination" },
    { -87, "Data parameter out of range" },
    { -88, "DG DAT MSG out of expected sequence" },
    { -89, "Unknown destination App/Src in DSM Entry" },
    { -90, "Operation was cancelled" },
};

} // namespace

void TwainSettings::Reset()
{
    CopyText(manufacturer, "");
    CopyText(productFamily, "");
    CopyText(productName, "");
    CopyText(sourceName, "");
    reserved = 0;
    for (const IntSetting& setting : kIntSettings)
        this->*setting.field = setting.fallback;
    words[0] = words[1] = 0;
    flags = 7;
}

int LoadTwainSettings(TwainSettings& settings)
{
    CopyText(settings.manufacturer, "Corvan Software");
    CopyText(settings.productFamily, "Image cataloging program");
    CopyText(settings.productName, LoadResString(59449));
    CopyText(settings.sourceName, ReadSettingString(kSection, "SourceName", ""));
    // The values are stored unsigned, and the casts bring negatives back: -1 is written as
    // 0xFFFFFFFF and read as -1 again.
    for (const IntSetting& setting : kIntSettings)
        settings.*setting.field = static_cast<int>(
            ReadSettingDword(kSection, setting.name, static_cast<DWORD>(setting.fallback)));
    settings.words[0] = settings.words[1] = 2;
    settings.prefix = ReadSettingString(kSection, "Prefix", "Image");
    settings.flags = ReadSettingDword(kSection, "Flags", 3);
    return 1;
}

void SaveTwainSettings(const TwainSettings& settings)
{
    // The identity texts and the two words are not written, because LoadTwainSettings sets them to
    // fixed values itself.
    for (const IntSetting& setting : kIntSettings)
        WriteSettingDword(kSection, setting.name, static_cast<DWORD>(settings.*setting.field));
    WriteSettingString(kSection, "SourceName", settings.sourceName);
    WriteSettingString(kSection, "Prefix", settings.prefix);
    WriteSettingDword(kSection, "Flags", settings.flags);
}

int TwainErrorText(int code, CString& text, LPCTSTR function)
{
    text.Empty();
    // Tested ahead of the table, so a cancel gives 0 and an empty text.
    if (code == kTwainCancelled)
        return 0;
    for (const ErrorRow& row : kErrors) {
        if (row.code != code)
            continue;
        // Code -82 with function "Open" gives "Description: No Data Source", a line break and
        // "Function: Open"; a null or empty function leaves the first line alone.
        text = CString("Description: ") + row.text;
        if (function && *function)
            text += CString("\r\nFunction: ") + function;
        return -48;
    }
    text.Format("Error code %d", code);
    return -1;
}
