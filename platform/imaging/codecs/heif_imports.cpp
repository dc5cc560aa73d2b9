// platform/imaging/codecs/heif_imports.cpp
//
// The functions of libheif the kit's HEIF and AVIF reader and writer call, loaded with the
// library at the first call (platform/win32/kernel/delay_load.h): a program that never meets a
// HEIF or AVIF file never maps libheif, nor the HEVC and AV1 codecs it brings (libde265,
// x265, dav1d, aom).
#include "platform/imaging/codecs/heif_imports.h"

#include <libheif/heif.h>

namespace glimmora::kit {

// Gives the rest of the kit one shared handle on libheif and ties a list of libheif's C functions
// to it. Each entry below names HeifLibrary(), a return type, a function, its parameters and the
// arguments to hand on. The entries follow two paths: reading goes from a context through an image
// handle to a decoded image and its planes, and writing goes from an encoder and a filled image
// through encoding to the context's write. They stand outside the namespace because libheif's
// functions are global C names, so the using declaration lets them find HeifLibrary() unqualified.
const DelayLoad& HeifLibrary()
{
    // A static local is built when control first reaches this line, not at program start, so code
    // that runs during another file's static initialisation still finds it ready. The language
    // makes that first construction happen once even when several threads arrive together, and
    // later calls go straight past it. The name is the one the dynamic loader looks up at run
    // time: the 1 is the library's binary interface number, not a release, so it does not tell
    // which 1.x functions are present. Plain libheif.so is usually a link that comes with the
    // development package, and many systems that can run libheif lack it.
    static const DelayLoad library("libheif.so.1");
    // The reference stays valid after the return because the object has static storage. Each call
    // gives the same object, so a caller that asks Available() and the entries below speak of one
    // and the same library. In an entry, the last list must repeat the parameter names in their
    // order: heif_image_create takes (int width, int height, ...) and passes (width, height, ...),
    // and since both are int, exchanging the two there would still compile and turn a 640 by 480
    // image into 480 by 640. The types in an entry come from heif.h, so its parameters should be
    // kept equal to that header's prototype.
    return library;
}

} // namespace glimmora::kit

using glimmora::kit::HeifLibrary;

// clang-format off
DELAY_LOAD_FUNCTION(HeifLibrary(), heif_error, heif_init, (heif_init_params * params), (params))
DELAY_LOAD_FUNCTION(HeifLibrary(), heif_context*, heif_context_alloc, (void), ())
DELAY_LOAD_FUNCTION(HeifLibrary(), void, heif_context_free, (heif_context * ctx), (ctx))
DELAY_LOAD_FUNCTION(HeifLibrary(), heif_error, heif_context_read_from_memory_without_copy,
    (heif_context * ctx, const void* mem, size_t size, const heif_reading_options* options),
    (ctx, mem, size, options))
DELAY_LOAD_FUNCTION(HeifLibrary(), void, heif_context_set_maximum_image_size_limit,
    (heif_context * ctx, int maximum_width), (ctx, maximum_width))
DELAY_LOAD_FUNCTION(HeifLibrary(), heif_error, heif_context_get_primary_image_handle,
    (heif_context * ctx, heif_image_handle** handle), (ctx, handle))
DELAY_LOAD_FUNCTION(HeifLibrary(), void, heif_image_handle_release,
    (const heif_image_handle* handle), (handle))
DELAY_LOAD_FUNCTION(HeifLibrary(), int, heif_image_handle_get_width,
    (const heif_image_handle* handle), (handle))
DELAY_LOAD_FUNCTION(HeifLibrary(), int, heif_image_handle_get_height,
    (const heif_image_handle* handle), (handle))
DELAY_LOAD_FUNCTION(HeifLibrary(), int, heif_image_handle_has_alpha_channel,
    (const heif_image_handle* handle), (handle))
DELAY_LOAD_FUNCTION(HeifLibrary(), int, heif_image_handle_get_luma_bits_per_pixel,
    (const heif_image_handle* handle), (handle))
DELAY_LOAD_FUNCTION(HeifLibrary(), int, heif_image_handle_get_number_of_thumbnails,
    (const heif_image_handle* handle), (handle))
DELAY_LOAD_FUNCTION(HeifLibrary(), int, heif_image_handle_get_list_of_thumbnail_IDs,
    (const heif_image_handle* handle, heif_item_id* ids, int count), (handle, ids, count))
DELAY_LOAD_FUNCTION(HeifLibrary(), heif_error, heif_image_handle_get_thumbnail,
    (const heif_image_handle* handle, heif_item_id id, heif_image_handle** thumbnail),
    (handle, id, thumbnail))
DELAY_LOAD_FUNCTION(HeifLibrary(), int, heif_image_handle_get_number_of_metadata_blocks,
    (const heif_image_handle* handle, const char* type_filter), (handle, type_filter))
DELAY_LOAD_FUNCTION(HeifLibrary(), int, heif_image_handle_get_list_of_metadata_block_IDs,
    (const heif_image_handle* handle, const char* type_filter, heif_item_id* ids, int count),
    (handle, type_filter, ids, count))
DELAY_LOAD_FUNCTION(HeifLibrary(), size_t, heif_image_handle_get_metadata_size,
    (const heif_image_handle* handle, heif_item_id id), (handle, id))
DELAY_LOAD_FUNCTION(HeifLibrary(), heif_error, heif_image_handle_get_metadata,
    (const heif_image_handle* handle, heif_item_id id, void* out), (handle, id, out))
DELAY_LOAD_FUNCTION(HeifLibrary(), const char*, heif_image_handle_get_metadata_content_type,
    (const heif_image_handle* handle, heif_item_id id), (handle, id))
DELAY_LOAD_FUNCTION(HeifLibrary(), heif_color_profile_type, heif_image_handle_get_color_profile_type,
    (const heif_image_handle* handle), (handle))
DELAY_LOAD_FUNCTION(HeifLibrary(), size_t, heif_image_handle_get_raw_color_profile_size,
    (const heif_image_handle* handle), (handle))
DELAY_LOAD_FUNCTION(HeifLibrary(), heif_error, heif_image_handle_get_raw_color_profile,
    (const heif_image_handle* handle, void* out), (handle, out))
DELAY_LOAD_FUNCTION(HeifLibrary(), heif_decoding_options*, heif_decoding_options_alloc, (), ())
DELAY_LOAD_FUNCTION(HeifLibrary(), void, heif_decoding_options_free,
    (heif_decoding_options * options), (options))
DELAY_LOAD_FUNCTION(HeifLibrary(), heif_error, heif_decode_image,
    (const heif_image_handle* handle, heif_image** image, heif_colorspace colorspace,
        heif_chroma chroma, const heif_decoding_options* options),
    (handle, image, colorspace, chroma, options))
DELAY_LOAD_FUNCTION(HeifLibrary(), void, heif_image_release, (const heif_image* image), (image))
DELAY_LOAD_FUNCTION(HeifLibrary(), int, heif_image_get_width,
    (const heif_image* image, heif_channel channel), (image, channel))
DELAY_LOAD_FUNCTION(HeifLibrary(), int, heif_image_get_height,
    (const heif_image* image, heif_channel channel), (image, channel))
DELAY_LOAD_FUNCTION(HeifLibrary(), int, heif_image_get_bits_per_pixel_range,
    (const heif_image* image, heif_channel channel), (image, channel))
DELAY_LOAD_FUNCTION(HeifLibrary(), const uint8_t*, heif_image_get_plane_readonly,
    (const heif_image* image, heif_channel channel, int* stride), (image, channel, stride))
DELAY_LOAD_FUNCTION(HeifLibrary(), uint8_t*, heif_image_get_plane,
    (heif_image * image, heif_channel channel, int* stride), (image, channel, stride))
DELAY_LOAD_FUNCTION(HeifLibrary(), int, heif_have_encoder_for_format,
    (heif_compression_format format), (format))
DELAY_LOAD_FUNCTION(HeifLibrary(), heif_error, heif_context_get_encoder_for_format,
    (heif_context * ctx, heif_compression_format format, heif_encoder** encoder),
    (ctx, format, encoder))
DELAY_LOAD_FUNCTION(HeifLibrary(), void, heif_encoder_release, (heif_encoder * encoder), (encoder))
DELAY_LOAD_FUNCTION(HeifLibrary(), heif_error, heif_encoder_set_lossy_quality,
    (heif_encoder * encoder, int quality), (encoder, quality))
DELAY_LOAD_FUNCTION(HeifLibrary(), heif_error, heif_encoder_set_parameter_integer,
    (heif_encoder * encoder, const char* name, int value), (encoder, name, value))
DELAY_LOAD_FUNCTION(HeifLibrary(), heif_error, heif_encoder_set_parameter_string,
    (heif_encoder * encoder, const char* name, const char* value), (encoder, name, value))
DELAY_LOAD_FUNCTION(HeifLibrary(), heif_error, heif_image_create,
    (int width, int height, heif_colorspace colorspace, heif_chroma chroma, heif_image** image),
    (width, height, colorspace, chroma, image))
DELAY_LOAD_FUNCTION(HeifLibrary(), heif_error, heif_image_add_plane,
    (heif_image * image, heif_channel channel, int width, int height, int bit_depth),
    (image, channel, width, height, bit_depth))
DELAY_LOAD_FUNCTION(HeifLibrary(), heif_error, heif_image_set_raw_color_profile,
    (heif_image * image, const char* type, const void* data, const size_t size),
    (image, type, data, size))
DELAY_LOAD_FUNCTION(HeifLibrary(), heif_encoding_options*, heif_encoding_options_alloc, (), ())
DELAY_LOAD_FUNCTION(HeifLibrary(), void, heif_encoding_options_free,
    (heif_encoding_options * options), (options))
DELAY_LOAD_FUNCTION(HeifLibrary(), heif_error, heif_context_encode_image,
    (heif_context * ctx, const heif_image* image, heif_encoder* encoder,
        const heif_encoding_options* options, heif_image_handle** handle),
    (ctx, image, encoder, options, handle))
DELAY_LOAD_FUNCTION(HeifLibrary(), heif_error, heif_context_add_exif_metadata,
    (heif_context * ctx, const heif_image_handle* handle, const void* data, int size),
    (ctx, handle, data, size))
DELAY_LOAD_FUNCTION(HeifLibrary(), heif_error, heif_context_write,
    (heif_context * ctx, heif_writer* writer, void* userdata), (ctx, writer, userdata))
// clang-format on
