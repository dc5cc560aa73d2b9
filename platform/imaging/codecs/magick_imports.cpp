// platform/imaging/codecs/magick_imports.cpp
//
// The functions of ImageMagick's MagickCore the kit's reader of foreign formats calls, loaded
// with the library at the first call (platform/win32/kernel/delay_load.h): a program that never
// opens a Photoshop, PICT, Photo CD or metafile picture never maps MagickCore and the thirty
// libraries it brings.
#include "platform/imaging/codecs/magick_imports.h"

#include <magick/MagickCore.h>

namespace glimmora::kit {

// Gives the program its own definitions of the MagickCore functions the reader calls, under the
// library's names and signatures, so calling code includes the ordinary header and needs no
// function pointers. Each macro line names the loader, the return type, the function, its
// parameters and the arguments handed on. The last two lists must agree in order, because the
// arguments are the parameter names of the first. A further MagickCore function needs a line of
// its own here to be loaded the same way.
const DelayLoad& MagickLibrary()
{
    // Built once, on the first call, even when several threads arrive together; later calls return
    // the same object. The name selects one build, MagickCore 6 with 16-bit quanta, and the
    // structures of the included header have to match that build's layout.
    static const DelayLoad library("libMagickCore-6.Q16.so.6");
    return library;
}

} // namespace glimmora::kit

using glimmora::kit::MagickLibrary;

// A function without parameters passes an empty pair of brackets for both lists.
DELAY_LOAD_FUNCTION(MagickLibrary(), ExceptionInfo*, AcquireExceptionInfo, (), ())
DELAY_LOAD_FUNCTION(MagickLibrary(), ImageInfo*, AcquireImageInfo, (), ())
DELAY_LOAD_FUNCTION(MagickLibrary(), Image*, BlobToImage,
    (const ImageInfo* info, const void* blob, const size_t length, ExceptionInfo* exception),
    (info, blob, length, exception))
DELAY_LOAD_FUNCTION(MagickLibrary(), char*, CloneString, (char** destination, const char* source),
    (destination, source))
DELAY_LOAD_FUNCTION(
    MagickLibrary(), ExceptionInfo*, DestroyExceptionInfo, (ExceptionInfo * exception), (exception))
DELAY_LOAD_FUNCTION(MagickLibrary(), ImageInfo*, DestroyImageInfo, (ImageInfo * info), (info))
DELAY_LOAD_FUNCTION(MagickLibrary(), Image*, DestroyImageList, (Image * images), (images))
DELAY_LOAD_FUNCTION(MagickLibrary(), MagickBooleanType, ExportImagePixels,
    (const Image* image, const ssize_t x, const ssize_t y, const size_t width, const size_t height,
        const char* map, const StorageType type, void* pixels, ExceptionInfo* exception),
    (image, x, y, width, height, map, type, pixels, exception))
DELAY_LOAD_FUNCTION(MagickLibrary(), void, MagickCoreGenesis,
    (const char* path, const MagickBooleanType establishSignalHandlers),
    (path, establishSignalHandlers))
DELAY_LOAD_FUNCTION(MagickLibrary(), Image*, PingBlob,
    (const ImageInfo* info, const void* blob, const size_t length, ExceptionInfo* exception),
    (info, blob, length, exception))
DELAY_LOAD_FUNCTION(MagickLibrary(), MagickBooleanType, SetMagickResourceLimit,
    (const ResourceType type, const MagickSizeType limit), (type, limit))
DELAY_LOAD_FUNCTION(
    MagickLibrary(), MagickSizeType, GetMagickResourceLimit, (const ResourceType type), (type))
DELAY_LOAD_FUNCTION(MagickLibrary(), MagickProgressMonitor, SetImageInfoProgressMonitor,
    (ImageInfo * info, const MagickProgressMonitor monitor, void* data), (info, monitor, data))
DELAY_LOAD_FUNCTION(MagickLibrary(), MagickBooleanType, SetMagickSecurityPolicy,
    (const char* policy, ExceptionInfo* exception), (policy, exception))
DELAY_LOAD_FUNCTION(MagickLibrary(), MagickBooleanType, TransformImageColorspace,
    (Image * image, const ColorspaceType colorspace), (image, colorspace))
