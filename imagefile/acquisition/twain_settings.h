// imagefile/acquisition/twain_settings.h
//
// The scanner settings record the imaging kit's TWAIN operations take, kept in the settings
// section "TWAIN", and the texts of the kit's TWAIN error codes. The acquisition itself needs
// a TWAIN library and a device; the record and the texts stand without them.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

struct TwainSettings {
    char manufacturer[36] = {};
    char productFamily[36] = {};
    char productName[36] = {};
    char sourceName[36] = {}; // empty: the default source
    DWORD reserved = 0;
    int pixelType = 0; // -1 default; 0 halftone, 1 grey, 2 palettized colour, 3 true colour
    int bits = 0; // per colour plane; -1 default
    int resolution = 0; // dots per inch; -1 default
    int x = 0, y = 0, width = 0, height = 0; // the scan frame in 1/1440 inch; -1 default
    int brightness = 0; // -1000..1000; 2000 default
    int contrast = 0;
    int orientation = 0; // -1 default; 0 portrait, 1 rotated 90, 2 rotated 180, 3 landscape
    int words[2] = {};
    CString prefix;
    DWORD flags = 0;

    // Empty texts, every value at its default, the two words 0 and flags 7.
    void Reset();
};

inline constexpr int kTwainDefaultLevel = 2000; // brightness and contrast: the source's own
inline constexpr int kTwainCancelled = -90;

// Identity texts and every value from the section "TWAIN", with the defaults; 1.
int LoadTwainSettings(TwainSettings& settings);
// The acquisition values, the source name, the prefix and the flags into "TWAIN".
void SaveTwainSettings(const TwainSettings& settings);

// The text of a kit TWAIN code: 0 (and no text) for a cancel; -48 with "Description: ..."
// (and "\r\nFunction: <function>" when given) for a known code; -1 with "Error code <n>"
// for any other.
int TwainErrorText(int code, CString& text, LPCTSTR function);
