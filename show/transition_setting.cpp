// show/transition_setting.cpp
//
// The stored effect identity of transition_setting.h: its two readings of the 16 bytes and its
// stored form.
#include "show/transition_setting.h"

#include <cstring>

// Reads and writes the same 16 bytes as a code or a CLSID. Each setter updates the flag with the
// bytes, but the getters ignore it, so callers check numeric first. Store and Load keep one order,
// flag then bytes.
LONG TransitionSetting::GetCode() const
{
    DWORD code = 0;
    std::memcpy(&code, data, sizeof code);
    return static_cast<LONG>(code);
}

void TransitionSetting::SetCode(LONG code)
{
    // Clears the 12 bytes after the code, which could still hold part of a CLSID.
    std::memset(data, 0, sizeof data);
    const DWORD v = static_cast<DWORD>(code);
    std::memcpy(data, &v, sizeof v);
    numeric = 1;
}

CLSID TransitionSetting::GetClsid() const
{
    CLSID clsid;
    std::memcpy(&clsid, data, sizeof clsid);
    return clsid;
}

void TransitionSetting::SetClsid(const CLSID& clsid)
{
    static_assert(sizeof(CLSID) == sizeof(data), "a CLSID fills the setting");
    std::memcpy(data, &clsid, sizeof data);
    numeric = 0;
}

void TransitionSetting::Store(CArchive& ar) const
{
    ar << numeric;
    ar.Write(data, sizeof data);
}

void TransitionSetting::Load(CArchive& ar)
{
    DWORD flag = 0;
    ar >> flag;
    // Read into a local first, so a short read throws with the setting unchanged.
    BYTE bytes[16];
    if (ar.Read(bytes, sizeof bytes) != sizeof bytes)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    numeric = flag != 0 ? 1 : 0;
    std::memcpy(data, bytes, sizeof data);
}
