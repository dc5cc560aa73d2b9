// platform/imaging/codecs/lcms_imports.cpp
//
// The functions of lcms2 the kit's colour management calls (kit_color_manage.cpp), loaded
// with the library at the first call (platform/win32/kernel/delay_load.h): a program that
// shows only untagged pictures on an sRGB screen never maps lcms2. LibRaw, loaded later for a
// camera raw file, links lcms2 itself; these definitions pass its calls of the same functions
// to the same library.
#include "platform/imaging/codecs/lcms_imports.h"

#include <lcms2.h>

namespace glimmora::kit {

const DelayLoad& LcmsLibrary()
{
    static const DelayLoad library("liblcms2.so.2");
    return library;
}

} // namespace glimmora::kit

using glimmora::kit::LcmsLibrary;

DELAY_LOAD_FUNCTION(LcmsLibrary(), cmsHPROFILE, cmsCreate_sRGBProfile, (void), ())
DELAY_LOAD_FUNCTION(LcmsLibrary(), cmsHPROFILE, cmsOpenProfileFromMem,
    (const void* MemPtr, cmsUInt32Number dwSize), (MemPtr, dwSize))
DELAY_LOAD_FUNCTION(LcmsLibrary(), cmsBool, cmsCloseProfile, (cmsHPROFILE hProfile), (hProfile))
DELAY_LOAD_FUNCTION(
    LcmsLibrary(), cmsColorSpaceSignature, cmsGetColorSpace, (cmsHPROFILE hProfile), (hProfile))
DELAY_LOAD_FUNCTION(LcmsLibrary(), cmsHTRANSFORM, cmsCreateTransform,
    (cmsHPROFILE Input, cmsUInt32Number InputFormat, cmsHPROFILE Output,
        cmsUInt32Number OutputFormat, cmsUInt32Number Intent, cmsUInt32Number dwFlags),
    (Input, InputFormat, Output, OutputFormat, Intent, dwFlags))
DELAY_LOAD_FUNCTION(
    LcmsLibrary(), void, cmsDeleteTransform, (cmsHTRANSFORM hTransform), (hTransform))
DELAY_LOAD_FUNCTION(LcmsLibrary(), void, cmsDoTransform,
    (cmsHTRANSFORM Transform, const void* InputBuffer, void* OutputBuffer, cmsUInt32Number Size),
    (Transform, InputBuffer, OutputBuffer, Size))
