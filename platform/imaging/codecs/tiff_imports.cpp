// platform/imaging/codecs/tiff_imports.cpp
//
// The functions of libtiff the kit's TIFF reader and writer call, loaded with the library at
// the first call (platform/win32/kernel/delay_load.h): a program that never reads or writes a
// TIFF never maps libtiff and the six compression libraries it brings (WebP, Zstandard, LZMA,
// LERC, JBIG, libdeflate). The three functions that take their values after the tag are
// passed on through their va_list forms.
#include "platform/imaging/codecs/tiff_imports.h"

#include <cstdarg>
#include <tiffio.h>

namespace glimmora::kit {

// Forwards libtiff calls to a library found at run time, through one loader object that all the
// definitions below share. Functions with a fixed parameter list take one macro line each.
// TIFFGetField, TIFFGetFieldDefaulted and TIFFSetField take a variable list, which C++ cannot hand
// on to another variadic function, so each wraps its arguments in a va_list and calls the loaded
// TIFFVGetField, TIFFVGetFieldDefaulted or TIFFVSetField. The result comes back unchanged.
const DelayLoad& TiffLibrary()
{
    // The static local is made on the first call and then shared. The number in the name is the
    // binary interface of libtiff, so it has to move together with the tiffio.h the kit is
    // compiled with.
    static const DelayLoad library("libtiff.so.6");
    return library;
}

} // namespace glimmora::kit

using glimmora::kit::TiffLibrary;

DELAY_LOAD_FUNCTION(TiffLibrary(), TIFF*, TIFFClientOpenExt,
    (const char* name, const char* mode, thandle_t handle, TIFFReadWriteProc read,
        TIFFReadWriteProc write, TIFFSeekProc seek, TIFFCloseProc close, TIFFSizeProc size,
        TIFFMapFileProc map, TIFFUnmapFileProc unmap, TIFFOpenOptions* options),
    (name, mode, handle, read, write, seek, close, size, map, unmap, options))
DELAY_LOAD_FUNCTION(TiffLibrary(), void, TIFFClose, (TIFF * tif), (tif))
DELAY_LOAD_FUNCTION(
    TiffLibrary(), uint32_t, TIFFDefaultStripSize, (TIFF * tif, uint32_t request), (tif, request))
DELAY_LOAD_FUNCTION(
    TiffLibrary(), uint64_t, TIFFGetStrileByteCount, (TIFF * tif, uint32_t strile), (tif, strile))
DELAY_LOAD_FUNCTION(
    TiffLibrary(), uint64_t, TIFFGetStrileOffset, (TIFF * tif, uint32_t strile), (tif, strile))
DELAY_LOAD_FUNCTION(TiffLibrary(), int, TIFFIsTiled, (TIFF * tif), (tif))
DELAY_LOAD_FUNCTION(TiffLibrary(), tdir_t, TIFFNumberOfDirectories, (TIFF * tif), (tif))
DELAY_LOAD_FUNCTION(TiffLibrary(), uint32_t, TIFFNumberOfStrips, (TIFF * tif), (tif))
DELAY_LOAD_FUNCTION(TiffLibrary(), uint32_t, TIFFNumberOfTiles, (TIFF * tif), (tif))
DELAY_LOAD_FUNCTION(TiffLibrary(), TIFFOpenOptions*, TIFFOpenOptionsAlloc, (), ())
DELAY_LOAD_FUNCTION(
    TiffLibrary(), void, TIFFOpenOptionsFree, (TIFFOpenOptions * options), (options))
DELAY_LOAD_FUNCTION(TiffLibrary(), void, TIFFOpenOptionsSetErrorHandlerExtR,
    (TIFFOpenOptions * options, TIFFErrorHandlerExtR handler, void* data), (options, handler, data))
DELAY_LOAD_FUNCTION(TiffLibrary(), void, TIFFOpenOptionsSetMaxSingleMemAlloc,
    (TIFFOpenOptions * options, tmsize_t most), (options, most))
DELAY_LOAD_FUNCTION(TiffLibrary(), void, TIFFOpenOptionsSetWarningHandlerExtR,
    (TIFFOpenOptions * options, TIFFErrorHandlerExtR handler, void* data), (options, handler, data))
DELAY_LOAD_FUNCTION(TiffLibrary(), int, TIFFRGBAImageBegin,
    (TIFFRGBAImage * image, TIFF* tif, int stop, char message[1024]), (image, tif, stop, message))
DELAY_LOAD_FUNCTION(TiffLibrary(), void, TIFFRGBAImageEnd, (TIFFRGBAImage * image), (image))
DELAY_LOAD_FUNCTION(TiffLibrary(), int, TIFFRGBAImageGet,
    (TIFFRGBAImage * image, uint32_t* raster, uint32_t width, uint32_t height),
    (image, raster, width, height))
DELAY_LOAD_FUNCTION(
    TiffLibrary(), int, TIFFRGBAImageOK, (TIFF * tif, char message[1024]), (tif, message))
DELAY_LOAD_FUNCTION(TiffLibrary(), int, TIFFReadScanline,
    (TIFF * tif, void* buffer, uint32_t row, uint16_t sample), (tif, buffer, row, sample))
DELAY_LOAD_FUNCTION(TiffLibrary(), tmsize_t, TIFFScanlineSize, (TIFF * tif), (tif))
DELAY_LOAD_FUNCTION(TiffLibrary(), int, TIFFSetDirectory, (TIFF * tif, tdir_t index), (tif, index))
DELAY_LOAD_FUNCTION(TiffLibrary(), int, TIFFWriteDirectory, (TIFF * tif), (tif))
DELAY_LOAD_FUNCTION(TiffLibrary(), int, TIFFWriteScanline,
    (TIFF * tif, void* buffer, uint32_t row, uint16_t sample), (tif, buffer, row, sample))
DELAY_LOAD_FUNCTION(TiffLibrary(), int, TIFFVGetField, (TIFF * tif, uint32_t tag, va_list values),
    (tif, tag, values))
DELAY_LOAD_FUNCTION(TiffLibrary(), int, TIFFVGetFieldDefaulted,
    (TIFF * tif, uint32_t tag, va_list values), (tif, tag, values))
DELAY_LOAD_FUNCTION(TiffLibrary(), int, TIFFVSetField, (TIFF * tif, uint32_t tag, va_list values),
    (tif, tag, values))

extern "C" int TIFFGetField(TIFF* tif, uint32_t tag, ...)
{
    // The tag decides how many values follow and of which types, so nothing here looks at them.
    // For a read they are pointers that libtiff fills in.
    va_list values;
    va_start(values, tag);
    const int got = TIFFVGetField(tif, tag, values);
    // A va_start needs its va_end in the same function, which is why the result waits in a local
    // and is returned afterwards.
    va_end(values);
    return got;
}

// Takes the same path as TIFFGetField but ends in the defaulted form, which supplies the TIFF
// default for a tag the file leaves out.
extern "C" int TIFFGetFieldDefaulted(TIFF* tif, uint32_t tag, ...)
{
    va_list values;
    va_start(values, tag);
    const int got = TIFFVGetFieldDefaulted(tif, tag, values);
    va_end(values);
    return got;
}

// Here the values themselves travel in the list, after the promotions of a variable argument list:
// a uint16_t arrives as an int and a float as a double.
extern "C" int TIFFSetField(TIFF* tif, uint32_t tag, ...)
{
    va_list values;
    va_start(values, tag);
    const int set = TIFFVSetField(tif, tag, values);
    va_end(values);
    return set;
}
