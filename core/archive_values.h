// core/archive_values.h
//
// Reading one stored WORD or DWORD as a value, for the record loaders of the core.
#pragma once

#include "platform/afx/archive.h"

namespace glimmora {

inline DWORD ReadDword(CArchive& ar)
{
    DWORD v = 0;
    ar >> v;
    return v;
}

inline WORD ReadWord(CArchive& ar)
{
    WORD v = 0;
    ar >> v;
    return v;
}

} // namespace glimmora
