// imagefile/formats/libraw_imports.cpp
//
// The functions of LibRaw's C interface the raw reader calls, loaded with the library at the
// first call (platform/win32/kernel/delay_load.h): a program that never opens a camera's raw
// file never maps LibRaw, nor the colour-management and OpenMP libraries it brings.
#include "imagefile/formats/libraw_imports.h"

#include <libraw/libraw.h>

namespace glimmora::imagefile {

const DelayLoad& LibRawLibrary()
{
    static const DelayLoad library("libraw_r.so.20");
    return library;
}

} // namespace glimmora::imagefile

using glimmora::imagefile::LibRawLibrary;

DELAY_LOAD_FUNCTION(LibRawLibrary(), libraw_data_t*, libraw_init, (unsigned int flags), (flags))
DELAY_LOAD_FUNCTION(LibRawLibrary(), void, libraw_close, (libraw_data_t * data), (data))
DELAY_LOAD_FUNCTION(
    LibRawLibrary(), int, libraw_open_file, (libraw_data_t * data, const char* path), (data, path))
DELAY_LOAD_FUNCTION(LibRawLibrary(), int, libraw_unpack, (libraw_data_t * data), (data))
DELAY_LOAD_FUNCTION(LibRawLibrary(), int, libraw_unpack_thumb, (libraw_data_t * data), (data))
DELAY_LOAD_FUNCTION(
    LibRawLibrary(), int, libraw_adjust_sizes_info_only, (libraw_data_t * data), (data))
DELAY_LOAD_FUNCTION(LibRawLibrary(), int, libraw_dcraw_process, (libraw_data_t * data), (data))
DELAY_LOAD_FUNCTION(
    LibRawLibrary(), void, libraw_dcraw_clear_mem, (libraw_processed_image_t * image), (image))
