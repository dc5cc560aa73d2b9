// core/mrw_settings.cpp
//
// The MRW development record's stream form and the program's settings (mrw_settings.h).
#include "core/mrw_settings.h"

#include "core/archive_values.h"
#include "core/options.h"
#include "platform/afx/archive.h"

namespace {

constexpr DWORD kMrwSettingsVersion = 0x10009;

} // namespace

// The gains are compared exactly and in every white-balance mode: two records in mode 0 with red
// gains 1.0 and 1.5 count as different.
BOOL MrwSettings::SameDevelopment(const MrwSettings& other) const
{
    for (int i = 0; i < 4; ++i) {
        if (whiteBalance[i] != other.whiteBalance[i])
            return FALSE;
    }
    return interpolation == other.interpolation && whiteBalanceMode == other.whiteBalanceMode
        && colorMode == other.colorMode && brightness == other.brightness
        && contrast == other.contrast;
}

// Both branches must keep the same field order and widths: six DWORDs and four doubles, 56 bytes
// in all. Reading leaves ownSettings and changed as they were.
void MrwSettings::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kMrwSettingsVersion << interpolation << whiteBalanceMode;
        for (double d : whiteBalance)
            ar << d;
        ar << colorMode << brightness << contrast;
        return;
    }
    // The version is read only to move past its 4 bytes; its value selects no other layout.
    glimmora::ReadDword(ar);
    ar >> interpolation >> whiteBalanceMode;
    for (double& d : whiteBalance)
        ar >> d;
    ar >> colorMode >> brightness >> contrast;
}

MrwSettings GetMrwOptionSettings()
{
    // The two flags keep their initial 0, so the result counts as neither own settings nor
    // changed.
    MrwSettings settings;
    settings.interpolation = g_MrwInterpol;
    settings.whiteBalanceMode = g_MrwWB;
    settings.whiteBalance[0] = g_MrwWBRed;
    settings.whiteBalance[1] = g_MrwWBGreenR;
    settings.whiteBalance[2] = g_MrwWBGreenB;
    settings.whiteBalance[3] = g_MrwWBBlue;
    settings.colorMode = g_MrwColorMode;
    settings.brightness = g_MrwBrightness;
    settings.contrast = g_MrwContrast;
    return settings;
}
