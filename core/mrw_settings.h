// core/mrw_settings.h
//
// MrwSettings: how a Minolta MRW raw picture is developed (interpolation, white balance,
// colour mode, brightness, contrast). The program's settings are the options General\Mrw*;
// each item record keeps a copy that counts when its own-settings flag is set, stored with
// the item. The record lives here, below the item records, because the options dialog's
// "Minolta MRW" page edits both.
#pragma once

#include "platform/win32/kernel/kernel.h"

class CArchive;

inline constexpr DWORD kMrwWhiteBalanceCustom = 5; // "Custom": the record's own gains
inline constexpr DWORD kMrwColorBlackWhite = 2;

struct MrwSettings {
    DWORD interpolation = 0; // 0 fine, 1 quick, 2 none
    DWORD whiteBalanceMode = 0; // 0 as camera, 1-4 presets, 5 custom
    double whiteBalance[4] = { 1.0, 1.0, 1.0, 1.0 }; // red, green-red, green-blue, blue
    DWORD colorMode = 0; // 0 as shot, 1 full colour, 2 black and white
    DWORD brightness = 0; // -100..100 as a signed value
    DWORD contrast = 0; // -10..10 as a signed value
    DWORD ownSettings = 0; // not stored
    DWORD changed = 0; // not stored

    BOOL HasOwnSettings() const { return ownSettings != 0; }
    void SetOwnSettings(BOOL own) { ownSettings = own ? 1 : 0; }
    BOOL IsChanged() const { return changed != 0; }
    void SetChanged(BOOL c) { changed = c ? 1 : 0; }
    // The developing values alike (the two flags aside).
    BOOL SameDevelopment(const MrwSettings& other) const;
    // DWORD 0x10009 (skipped when read), interpolation, white-balance mode, four doubles,
    // colour mode, brightness, contrast. Reading raises the archive's errors on short data.
    void Serialize(CArchive& ar);
};

// The program's settings, from the loaded options.
MrwSettings GetMrwOptionSettings();
