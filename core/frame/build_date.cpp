// core/frame/build_date.cpp
//
// The compiler's date of this unit's compilation. A unit of its own, outside the unity
// batches: the date changes every day, and only this small unit is compiled again for it.
#include "core/frame/build_date.h"

const char* LibraryBuildDate()
{
    return __DATE__;
}
