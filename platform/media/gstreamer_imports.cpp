// platform/media/gstreamer_imports.cpp
//
// The functions of GStreamer the media layer calls, loaded with the library at the first call
// (platform/win32/kernel/delay_load.h): a program that plays and records nothing never maps
// GStreamer, and its plug-ins are looked for only when a sound or movie is first played.
#include "platform/media/internal/gstreamer_imports.h"

#include <gst/gst.h>

namespace glimmora::media {

// The accessor is what every entry below passes as its first argument, so they all resolve their
// functions through one and the same DelayLoad object. The media layer's other sources reach that
// object through the declaration in the internal header, for instance to ask Available() before
// they rely on GStreamer. It hands out a const reference, so callers neither own the object nor
// copy it.
const DelayLoad& GStreamerLibrary()
{
    // A local static is built the first time control passes here, and C++ guarantees that this
    // happens once even when several threads arrive together. It also means that a call made
    // during another source's static initialisation finds a finished object, which a
    // namespace-scope variable would not promise. The name carries the ABI number of the GStreamer
    // 1.x core library, the series whose headers this source is compiled against.
    static const DelayLoad library("libgstreamer-1.0.so.0");
    return library;
}

} // namespace glimmora::media

using glimmora::media::GStreamerLibrary;

// Each entry gives the library, the return type, the function's name, its parameter list and the
// same parameters as bare names. The inner parentheses keep each list together as one macro
// argument despite its commas. The types must agree with gst.h, and the names in the last list
// must stand in the order of the declaration, or values would reach the wrong parameters. Some
// entries serve GStreamer's own macros and inline functions: cast macros such as GST_BIN use the
// _get_type functions, and unreferencing a buffer, caps or message ends in gst_mini_object_unref.
// A variadic function does not fit this form.
DELAY_LOAD_FUNCTION(
    GStreamerLibrary(), gboolean, gst_bin_add, (GstBin * bin, GstElement* element), (bin, element))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), GType, gst_bin_get_type, (), ())
DELAY_LOAD_FUNCTION(GStreamerLibrary(), gsize, gst_buffer_get_size, (GstBuffer * buffer), (buffer))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), gboolean, gst_buffer_map,
    (GstBuffer * buffer, GstMapInfo* info, GstMapFlags flags), (buffer, info, flags))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), void, gst_buffer_unmap,
    (GstBuffer * buffer, GstMapInfo* info), (buffer, info))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), GstMessage*, gst_bus_pop_filtered,
    (GstBus * bus, GstMessageType types), (bus, types))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), void, gst_bus_set_sync_handler,
    (GstBus * bus, GstBusSyncHandler func, gpointer user_data, GDestroyNotify notify),
    (bus, func, user_data, notify))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), GstMessage*, gst_bus_timed_pop_filtered,
    (GstBus * bus, GstClockTime timeout, GstMessageType types), (bus, timeout, types))
DELAY_LOAD_FUNCTION(
    GStreamerLibrary(), GstCaps*, gst_caps_from_string, (const gchar* string), (string))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), GstStructure*, gst_caps_get_structure,
    (const GstCaps* caps, guint index), (caps, index))
DELAY_LOAD_FUNCTION(
    GStreamerLibrary(), GstElementFactory*, gst_element_factory_find, (const gchar* name), (name))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), GstElement*, gst_element_factory_make,
    (const gchar* factoryname, const gchar* name), (factoryname, name))
DELAY_LOAD_FUNCTION(
    GStreamerLibrary(), GstBus*, gst_element_get_bus, (GstElement * element), (element))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), GstStateChangeReturn, gst_element_get_state,
    (GstElement * element, GstState* state, GstState* pending, GstClockTime timeout),
    (element, state, pending, timeout))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), GstPad*, gst_element_get_static_pad,
    (GstElement * element, const gchar* name), (element, name))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), GType, gst_element_get_type, (), ())
DELAY_LOAD_FUNCTION(GStreamerLibrary(), gboolean, gst_element_link,
    (GstElement * src, GstElement* dest), (src, dest))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), gboolean, gst_element_query_duration,
    (GstElement * element, GstFormat format, gint64* duration), (element, format, duration))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), gboolean, gst_element_query_position,
    (GstElement * element, GstFormat format, gint64* cur), (element, format, cur))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), gboolean, gst_element_seek_simple,
    (GstElement * element, GstFormat format, GstSeekFlags seek_flags, gint64 seek_pos),
    (element, format, seek_flags, seek_pos))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), gboolean, gst_element_send_event,
    (GstElement * element, GstEvent* event), (element, event))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), GstStateChangeReturn, gst_element_set_state,
    (GstElement * element, GstState state), (element, state))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), GstEvent*, gst_event_new_eos, (), ())
DELAY_LOAD_FUNCTION(GStreamerLibrary(), gchar*, gst_filename_to_uri,
    (const gchar* filename, GError** error), (filename, error))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), gboolean, gst_init_check,
    (int* argc, char** argv[], GError** error), (argc, argv, error))
DELAY_LOAD_FUNCTION(
    GStreamerLibrary(), void, gst_mini_object_unref, (GstMiniObject * mini_object), (mini_object))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), GType, gst_object_get_type, (), ())
DELAY_LOAD_FUNCTION(GStreamerLibrary(), gpointer, gst_object_ref, (gpointer object), (object))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), gpointer, gst_object_ref_sink, (gpointer object), (object))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), void, gst_object_unref, (gpointer object), (object))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), gulong, gst_pad_add_probe,
    (GstPad * pad, GstPadProbeType mask, GstPadProbeCallback callback, gpointer user_data,
        GDestroyNotify destroy_data),
    (pad, mask, callback, user_data, destroy_data))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), GstCaps*, gst_pad_get_current_caps, (GstPad * pad), (pad))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), GstElement*, gst_parse_bin_from_description,
    (const gchar* bin_description, gboolean ghost_unlinked_pads, GError** err),
    (bin_description, ghost_unlinked_pads, err))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), GstElement*, gst_pipeline_new, (const gchar* name), (name))
DELAY_LOAD_FUNCTION(
    GStreamerLibrary(), GstBuffer*, gst_sample_get_buffer, (GstSample * sample), (sample))
DELAY_LOAD_FUNCTION(
    GStreamerLibrary(), GstCaps*, gst_sample_get_caps, (GstSample * sample), (sample))
DELAY_LOAD_FUNCTION(GStreamerLibrary(), gboolean, gst_structure_get_int,
    (const GstStructure* structure, const gchar* fieldname, gint* value),
    (structure, fieldname, value))
