// show/transition_setting.h
//
// TransitionSetting: an effect's identity as the slideshows store it, 20 bytes (little-endian):
//   0  DWORD numeric flag: 1 an imaging-kit effect, 0 a transition plug-in
//   4  16 bytes: the kit's effect code in the first DWORD and zeros, or the plug-in's CLSID
// and the kinds of effect the identity is looked up among: the kit's effects (1) and the
// transitions installed on the machine (2, dx_transitions.h).
#pragma once

#include "platform/afx/archive.h"
#include "platform/ole/guid.h"
#include "platform/win32/kernel/kernel.h"

inline constexpr DWORD kEffectKindKit = 1;
inline constexpr DWORD kEffectKindTransform = 2;

// The effect identity as it is stored: 20 bytes.
struct TransitionSetting {
    DWORD numeric = 1; // 1 a kit code, 0 a plug-in CLSID
    BYTE data[16] = {}; // the code in the first DWORD and zeros, or the CLSID

    LONG GetCode() const;
    void SetCode(LONG code);
    CLSID GetClsid() const;
    void SetClsid(const CLSID& clsid);

    void Store(CArchive& ar) const;
    void Load(CArchive& ar); // any non-zero flag becomes 1
};
