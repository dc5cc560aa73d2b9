// platform/imaging/codecs/webp_imports.cpp
//
// The functions of libwebp (coding), libwebpdemux (chunks, animation frames) and libwebpmux
// (writing the EXIF and ICC chunks) the kit's WebP codec calls, loaded with their libraries at
// the first call (platform/win32/kernel/delay_load.h): a program that never meets a WebP file
// never maps them. The headers' inline wrappers call the versioned "Internal" functions,
// which are the ones defined here.
#include "platform/imaging/codecs/webp_imports.h"

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

namespace glimmora::kit {

// Spreads the WebP functions over three loaders, one for each shared library, and defines them
// under their usual names so the codec calls them like linked functions. Each macro line must name
// the loader of the library that exports its function. Pixels pass through libwebp, while the
// other two handle the container around them. WebPFree stands beside the muxing functions because
// it releases the file that WebPMuxAssemble hands out, yet it is loaded from libwebp. The version
// arguments come from the headers' inline wrappers and go on unchanged, so the library can refuse
// a caller built for another interface.
const DelayLoad& WebpLibrary()
{
    // Constructed on the first call and shared from then on. Decoding and encoding are both in
    // this one library, so a program that only reads WebP files still goes through the same loader
    // as one that writes them.
    static const DelayLoad library("libwebp.so.7");
    return library;
}

// Loader of the library that takes a WebP file apart into chunks and frames. It is separate from
// WebpLibrary, so its availability has to be asked for on its own: one library being present does
// not prove that the other is.
const DelayLoad& WebpDemuxLibrary()
{
    // The three libraries number their binary interfaces independently, so the 2 here and the 7 of
    // libwebp belong together only through the headers the kit is compiled with. Change a number
    // only along with its header.
    static const DelayLoad library("libwebpdemux.so.2");
    return library;
}

// Loader of the library that puts a file together. A picture without extra chunks can be encoded
// by libwebp alone; the muxer comes in when metadata has to be added to the encoded data. The
// order is create, set the chunks, assemble, delete, and the assembled bytes are then released
// with WebPFree.
const DelayLoad& WebpMuxLibrary()
{
    // As with the other two, the object lives until the program ends, and the language makes sure
    // that threads calling together for the first time construct it only once.
    static const DelayLoad library("libwebpmux.so.3");
    return library;
}

} // namespace glimmora::kit

using glimmora::kit::WebpDemuxLibrary;
using glimmora::kit::WebpLibrary;
using glimmora::kit::WebpMuxLibrary;

// libwebp: decoding
DELAY_LOAD_FUNCTION(WebpLibrary(), VP8StatusCode, WebPGetFeaturesInternal,
    (const uint8_t* data, size_t size, WebPBitstreamFeatures* features, int version),
    (data, size, features, version))
DELAY_LOAD_FUNCTION(WebpLibrary(), int, WebPInitDecoderConfigInternal,
    (WebPDecoderConfig * config, int version), (config, version))
DELAY_LOAD_FUNCTION(WebpLibrary(), VP8StatusCode, WebPDecode,
    (const uint8_t* data, size_t size, WebPDecoderConfig* config), (data, size, config))
DELAY_LOAD_FUNCTION(WebpLibrary(), void, WebPFreeDecBuffer, (WebPDecBuffer * buffer), (buffer))
// libwebp: encoding
DELAY_LOAD_FUNCTION(WebpLibrary(), int, WebPConfigInitInternal,
    (WebPConfig * config, WebPPreset preset, float quality, int version),
    (config, preset, quality, version))
DELAY_LOAD_FUNCTION(
    WebpLibrary(), int, WebPConfigLosslessPreset, (WebPConfig * config, int level), (config, level))
DELAY_LOAD_FUNCTION(WebpLibrary(), int, WebPValidateConfig, (const WebPConfig* config), (config))
DELAY_LOAD_FUNCTION(WebpLibrary(), int, WebPPictureInitInternal,
    (WebPPicture * picture, int version), (picture, version))
DELAY_LOAD_FUNCTION(WebpLibrary(), void, WebPPictureFree, (WebPPicture * picture), (picture))
DELAY_LOAD_FUNCTION(WebpLibrary(), int, WebPPictureImportBGR,
    (WebPPicture * picture, const uint8_t* bgr, int stride), (picture, bgr, stride))
DELAY_LOAD_FUNCTION(WebpLibrary(), int, WebPPictureImportBGRA,
    (WebPPicture * picture, const uint8_t* bgra, int stride), (picture, bgra, stride))
DELAY_LOAD_FUNCTION(WebpLibrary(), int, WebPPictureImportBGRX,
    (WebPPicture * picture, const uint8_t* bgrx, int stride), (picture, bgrx, stride))
DELAY_LOAD_FUNCTION(WebpLibrary(), int, WebPPictureImportRGB,
    (WebPPicture * picture, const uint8_t* rgb, int stride), (picture, rgb, stride))
DELAY_LOAD_FUNCTION(WebpLibrary(), int, WebPPictureImportRGBA,
    (WebPPicture * picture, const uint8_t* rgba, int stride), (picture, rgba, stride))
DELAY_LOAD_FUNCTION(WebpLibrary(), int, WebPPictureImportRGBX,
    (WebPPicture * picture, const uint8_t* rgbx, int stride), (picture, rgbx, stride))
DELAY_LOAD_FUNCTION(
    WebpLibrary(), void, WebPMemoryWriterInit, (WebPMemoryWriter * writer), (writer))
DELAY_LOAD_FUNCTION(
    WebpLibrary(), void, WebPMemoryWriterClear, (WebPMemoryWriter * writer), (writer))
DELAY_LOAD_FUNCTION(WebpLibrary(), int, WebPMemoryWrite,
    (const uint8_t* data, size_t size, const WebPPicture* picture), (data, size, picture))
DELAY_LOAD_FUNCTION(WebpLibrary(), int, WebPEncode,
    (const WebPConfig* config, WebPPicture* picture), (config, picture))

// libwebpdemux
DELAY_LOAD_FUNCTION(WebpDemuxLibrary(), WebPDemuxer*, WebPDemuxInternal,
    (const WebPData* data, int partial, WebPDemuxState* state, int version),
    (data, partial, state, version))
DELAY_LOAD_FUNCTION(WebpDemuxLibrary(), void, WebPDemuxDelete, (WebPDemuxer * demuxer), (demuxer))
DELAY_LOAD_FUNCTION(WebpDemuxLibrary(), uint32_t, WebPDemuxGetI,
    (const WebPDemuxer* demuxer, WebPFormatFeature feature), (demuxer, feature))
DELAY_LOAD_FUNCTION(WebpDemuxLibrary(), int, WebPDemuxGetChunk,
    (const WebPDemuxer* demuxer, const char fourcc[4], int number, WebPChunkIterator* iter),
    (demuxer, fourcc, number, iter))
DELAY_LOAD_FUNCTION(
    WebpDemuxLibrary(), void, WebPDemuxReleaseChunkIterator, (WebPChunkIterator * iter), (iter))
DELAY_LOAD_FUNCTION(WebpDemuxLibrary(), int, WebPDemuxGetFrame,
    (const WebPDemuxer* demuxer, int frame, WebPIterator* iter), (demuxer, frame, iter))
DELAY_LOAD_FUNCTION(WebpDemuxLibrary(), int, WebPDemuxNextFrame, (WebPIterator * iter), (iter))
DELAY_LOAD_FUNCTION(
    WebpDemuxLibrary(), void, WebPDemuxReleaseIterator, (WebPIterator * iter), (iter))
DELAY_LOAD_FUNCTION(WebpDemuxLibrary(), int, WebPAnimDecoderOptionsInitInternal,
    (WebPAnimDecoderOptions * options, int version), (options, version))
DELAY_LOAD_FUNCTION(WebpDemuxLibrary(), WebPAnimDecoder*, WebPAnimDecoderNewInternal,
    (const WebPData* data, const WebPAnimDecoderOptions* options, int version),
    (data, options, version))
DELAY_LOAD_FUNCTION(WebpDemuxLibrary(), int, WebPAnimDecoderGetInfo,
    (const WebPAnimDecoder* decoder, WebPAnimInfo* info), (decoder, info))
DELAY_LOAD_FUNCTION(WebpDemuxLibrary(), int, WebPAnimDecoderGetNext,
    (WebPAnimDecoder * decoder, uint8_t** buffer, int* timestamp), (decoder, buffer, timestamp))
DELAY_LOAD_FUNCTION(
    WebpDemuxLibrary(), void, WebPAnimDecoderDelete, (WebPAnimDecoder * decoder), (decoder))

// libwebpmux
DELAY_LOAD_FUNCTION(WebpMuxLibrary(), WebPMux*, WebPMuxCreateInternal,
    (const WebPData* data, int copy, int version), (data, copy, version))
DELAY_LOAD_FUNCTION(WebpMuxLibrary(), void, WebPMuxDelete, (WebPMux * mux), (mux))
DELAY_LOAD_FUNCTION(WebpMuxLibrary(), WebPMuxError, WebPMuxSetChunk,
    (WebPMux * mux, const char fourcc[4], const WebPData* data, int copy),
    (mux, fourcc, data, copy))
DELAY_LOAD_FUNCTION(
    WebpMuxLibrary(), WebPMuxError, WebPMuxAssemble, (WebPMux * mux, WebPData* data), (mux, data))
DELAY_LOAD_FUNCTION(WebpLibrary(), void, WebPFree, (void* pointer), (pointer))
