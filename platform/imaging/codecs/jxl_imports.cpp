// platform/imaging/codecs/jxl_imports.cpp
//
// The functions of libjxl the kit's JPEG XL codec calls, loaded with the library at the first
// call (platform/win32/kernel/delay_load.h): a program that never meets a JPEG XL file never
// maps libjxl, nor the Brotli and highway libraries it brings.
#include "platform/imaging/codecs/jxl_imports.h"

#include <jxl/decode.h>
#include <jxl/encode.h>

namespace glimmora::kit {

// Holds the single libjxl handle and binds the decoder and encoder functions below to it, each
// entry giving return type, name, parameters and the arguments passed on. In libjxl a decoder is
// created, subscribed to events and given input, then JxlDecoderProcessInput is called again and
// again, its status telling which getter or buffer setter comes next. An encoder gets its basic
// info and colour before its frames, and its input is closed before JxlEncoderProcessOutput can
// finish the file. The entries are at global scope to match libjxl's C names.
const DelayLoad& JxlLibrary()
{
    // Built once, on the first call, even if several threads make that call together. The name
    // carries 0.7 rather than a single number because libjxl's binary interface may change between
    // minor releases while the major number is 0. A system that has only another minor release
    // therefore offers no file of this name. The name and the jxl headers included above belong
    // together: moving to headers of another minor release means changing this string and checking
    // the entries against the new prototypes.
    static const DelayLoad library("libjxl.so.0.7");
    // The object lives in static storage, so the reference outlives the call, and the codec's
    // Available() check and the entries below share one object. JxlDecoderSetImageOutBuffer shows
    // how an entry is read: four parameters (dec, format, buffer, size) and the same four names in
    // the same order as arguments. Types such as JxlEncoderFrameSettings are opaque in the jxl
    // headers, so the entries handle them by pointer, and frame settings belong to their encoder
    // and go with it in JxlEncoderDestroy.
    return library;
}

} // namespace glimmora::kit

using glimmora::kit::JxlLibrary;

// decoding
DELAY_LOAD_FUNCTION(
    JxlLibrary(), JxlDecoder*, JxlDecoderCreate, (const JxlMemoryManager* memory), (memory))
DELAY_LOAD_FUNCTION(JxlLibrary(), void, JxlDecoderDestroy, (JxlDecoder * dec), (dec))
DELAY_LOAD_FUNCTION(JxlLibrary(), JxlDecoderStatus, JxlDecoderSubscribeEvents,
    (JxlDecoder * dec, int events), (dec, events))
DELAY_LOAD_FUNCTION(JxlLibrary(), JxlDecoderStatus, JxlDecoderSetInput,
    (JxlDecoder * dec, const uint8_t* data, size_t size), (dec, data, size))
DELAY_LOAD_FUNCTION(JxlLibrary(), void, JxlDecoderCloseInput, (JxlDecoder * dec), (dec))
DELAY_LOAD_FUNCTION(
    JxlLibrary(), JxlDecoderStatus, JxlDecoderProcessInput, (JxlDecoder * dec), (dec))
DELAY_LOAD_FUNCTION(JxlLibrary(), JxlDecoderStatus, JxlDecoderGetBasicInfo,
    (const JxlDecoder* dec, JxlBasicInfo* info), (dec, info))
DELAY_LOAD_FUNCTION(JxlLibrary(), JxlDecoderStatus, JxlDecoderGetColorAsEncodedProfile,
    (const JxlDecoder* dec, const JxlPixelFormat* format, JxlColorProfileTarget target,
        JxlColorEncoding* encoding),
    (dec, format, target, encoding))
DELAY_LOAD_FUNCTION(JxlLibrary(), JxlDecoderStatus, JxlDecoderGetICCProfileSize,
    (const JxlDecoder* dec, const JxlPixelFormat* format, JxlColorProfileTarget target,
        size_t* size),
    (dec, format, target, size))
DELAY_LOAD_FUNCTION(JxlLibrary(), JxlDecoderStatus, JxlDecoderGetColorAsICCProfile,
    (const JxlDecoder* dec, const JxlPixelFormat* format, JxlColorProfileTarget target,
        uint8_t* icc, size_t size),
    (dec, format, target, icc, size))
DELAY_LOAD_FUNCTION(JxlLibrary(), JxlDecoderStatus, JxlDecoderImageOutBufferSize,
    (const JxlDecoder* dec, const JxlPixelFormat* format, size_t* size), (dec, format, size))
DELAY_LOAD_FUNCTION(JxlLibrary(), JxlDecoderStatus, JxlDecoderSetImageOutBuffer,
    (JxlDecoder * dec, const JxlPixelFormat* format, void* buffer, size_t size),
    (dec, format, buffer, size))
DELAY_LOAD_FUNCTION(JxlLibrary(), JxlDecoderStatus, JxlDecoderPreviewOutBufferSize,
    (const JxlDecoder* dec, const JxlPixelFormat* format, size_t* size), (dec, format, size))
DELAY_LOAD_FUNCTION(JxlLibrary(), JxlDecoderStatus, JxlDecoderSetPreviewOutBuffer,
    (JxlDecoder * dec, const JxlPixelFormat* format, void* buffer, size_t size),
    (dec, format, buffer, size))
DELAY_LOAD_FUNCTION(JxlLibrary(), JxlDecoderStatus, JxlDecoderSetProgressiveDetail,
    (JxlDecoder * dec, JxlProgressiveDetail detail), (dec, detail))
DELAY_LOAD_FUNCTION(
    JxlLibrary(), size_t, JxlDecoderGetIntendedDownsamplingRatio, (JxlDecoder * dec), (dec))
DELAY_LOAD_FUNCTION(JxlLibrary(), JxlDecoderStatus, JxlDecoderFlushImage, (JxlDecoder * dec), (dec))

// encoding
DELAY_LOAD_FUNCTION(
    JxlLibrary(), JxlEncoder*, JxlEncoderCreate, (const JxlMemoryManager* memory), (memory))
DELAY_LOAD_FUNCTION(JxlLibrary(), void, JxlEncoderDestroy, (JxlEncoder * enc), (enc))
DELAY_LOAD_FUNCTION(JxlLibrary(), void, JxlEncoderInitBasicInfo, (JxlBasicInfo * info), (info))
DELAY_LOAD_FUNCTION(JxlLibrary(), JxlEncoderStatus, JxlEncoderSetBasicInfo,
    (JxlEncoder * enc, const JxlBasicInfo* info), (enc, info))
DELAY_LOAD_FUNCTION(JxlLibrary(), void, JxlColorEncodingSetToSRGB,
    (JxlColorEncoding * encoding, JXL_BOOL grey), (encoding, grey))
DELAY_LOAD_FUNCTION(JxlLibrary(), JxlEncoderStatus, JxlEncoderSetColorEncoding,
    (JxlEncoder * enc, const JxlColorEncoding* encoding), (enc, encoding))
DELAY_LOAD_FUNCTION(JxlLibrary(), JxlEncoderStatus, JxlEncoderSetICCProfile,
    (JxlEncoder * enc, const uint8_t* icc, size_t size), (enc, icc, size))
DELAY_LOAD_FUNCTION(JxlLibrary(), JxlEncoderFrameSettings*, JxlEncoderFrameSettingsCreate,
    (JxlEncoder * enc, const JxlEncoderFrameSettings* source), (enc, source))
DELAY_LOAD_FUNCTION(JxlLibrary(), JxlEncoderStatus, JxlEncoderSetFrameLossless,
    (JxlEncoderFrameSettings * settings, JXL_BOOL lossless), (settings, lossless))
DELAY_LOAD_FUNCTION(JxlLibrary(), JxlEncoderStatus, JxlEncoderSetFrameDistance,
    (JxlEncoderFrameSettings * settings, float distance), (settings, distance))
DELAY_LOAD_FUNCTION(JxlLibrary(), JxlEncoderStatus, JxlEncoderAddImageFrame,
    (const JxlEncoderFrameSettings* settings, const JxlPixelFormat* format, const void* buffer,
        size_t size),
    (settings, format, buffer, size))
DELAY_LOAD_FUNCTION(JxlLibrary(), JxlEncoderStatus, JxlEncoderUseBoxes, (JxlEncoder * enc), (enc))
DELAY_LOAD_FUNCTION(JxlLibrary(), JxlEncoderStatus, JxlEncoderAddBox,
    (JxlEncoder * enc, const JxlBoxType type, const uint8_t* contents, size_t size,
        JXL_BOOL compress),
    (enc, type, contents, size, compress))
DELAY_LOAD_FUNCTION(JxlLibrary(), void, JxlEncoderCloseInput, (JxlEncoder * enc), (enc))
DELAY_LOAD_FUNCTION(JxlLibrary(), JxlEncoderStatus, JxlEncoderProcessOutput,
    (JxlEncoder * enc, uint8_t** next, size_t* available), (enc, next, available))
