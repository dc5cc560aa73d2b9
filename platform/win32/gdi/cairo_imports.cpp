// platform/win32/gdi/cairo_imports.cpp
//
// The functions of cairo the layers above call (printer pages as PDF and PostScript, the icon
// theme's PNG pictures scaled), loaded with the library at the first call
// (platform/win32/kernel/delay_load.h): a program that neither prints nor draws a themed
// picture never maps cairo, pixman and the X rendering libraries cairo brings.
#include "platform/win32/gdi/cairo_imports.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>

namespace glimmora {

// Gives the program its own definitions of a set of cairo functions, all tied to one library
// object. CairoLibrary hands out that object, and the DELAY_LOAD_FUNCTION lines below name it
// together with a result type, a function name, a parameter list and the matching arguments.
// Callers include the ordinary cairo headers and call the functions by their usual names, so a
// call reaches these definitions first. Code that must know whether cairo is present asks the same
// object through Available() before it starts drawing.
const DelayLoad& CairoLibrary()
{
    // The function-local static is built the first time control gets here, and C++ makes that
    // happen once even when several threads arrive together. It also means the object exists for a
    // caller that runs during static initialisation of another file. The name carries cairo's ABI
    // number 2, which matches the signatures listed below.
    static const DelayLoad library("libcairo.so.2");
    return library;
}

} // namespace glimmora

using glimmora::CairoLibrary;

// These lines stand outside the namespace because cairo's functions are global C functions. The
// parameter and argument lists are wrapped in parentheses so that their commas do not split the
// macro's arguments. The second list must repeat the names of the first in the same order, and the
// types must agree with the cairo headers included above. A cairo function newly used by the
// layers above needs its own line here.
DELAY_LOAD_FUNCTION(CairoLibrary(), cairo_t*, cairo_create, (cairo_surface_t * target), (target))
DELAY_LOAD_FUNCTION(CairoLibrary(), void, cairo_destroy, (cairo_t * cr), (cr))
DELAY_LOAD_FUNCTION(CairoLibrary(), cairo_pattern_t*, cairo_get_source, (cairo_t * cr), (cr))
DELAY_LOAD_FUNCTION(CairoLibrary(), cairo_surface_t*, cairo_image_surface_create,
    (cairo_format_t format, int width, int height), (format, width, height))
DELAY_LOAD_FUNCTION(CairoLibrary(), cairo_surface_t*, cairo_image_surface_create_for_data,
    (unsigned char* data, cairo_format_t format, int width, int height, int stride),
    (data, format, width, height, stride))
DELAY_LOAD_FUNCTION(CairoLibrary(), cairo_surface_t*, cairo_image_surface_create_from_png,
    (const char* filename), (filename))
DELAY_LOAD_FUNCTION(CairoLibrary(), unsigned char*, cairo_image_surface_get_data,
    (cairo_surface_t * surface), (surface))
DELAY_LOAD_FUNCTION(
    CairoLibrary(), int, cairo_image_surface_get_height, (cairo_surface_t * surface), (surface))
DELAY_LOAD_FUNCTION(
    CairoLibrary(), int, cairo_image_surface_get_stride, (cairo_surface_t * surface), (surface))
DELAY_LOAD_FUNCTION(
    CairoLibrary(), int, cairo_image_surface_get_width, (cairo_surface_t * surface), (surface))
DELAY_LOAD_FUNCTION(CairoLibrary(), void, cairo_paint, (cairo_t * cr), (cr))
DELAY_LOAD_FUNCTION(CairoLibrary(), void, cairo_pattern_set_filter,
    (cairo_pattern_t * pattern, cairo_filter_t filter), (pattern, filter))
DELAY_LOAD_FUNCTION(CairoLibrary(), cairo_surface_t*, cairo_pdf_surface_create_for_stream,
    (cairo_write_func_t write_func, void* closure, double width_in_points, double height_in_points),
    (write_func, closure, width_in_points, height_in_points))
DELAY_LOAD_FUNCTION(CairoLibrary(), void, cairo_pdf_surface_set_metadata,
    (cairo_surface_t * surface, cairo_pdf_metadata_t metadata, const char* utf8),
    (surface, metadata, utf8))
DELAY_LOAD_FUNCTION(CairoLibrary(), cairo_surface_t*, cairo_ps_surface_create_for_stream,
    (cairo_write_func_t write_func, void* closure, double width_in_points, double height_in_points),
    (write_func, closure, width_in_points, height_in_points))
DELAY_LOAD_FUNCTION(CairoLibrary(), void, cairo_ps_surface_dsc_comment,
    (cairo_surface_t * surface, const char* comment), (surface, comment))
DELAY_LOAD_FUNCTION(
    CairoLibrary(), void, cairo_scale, (cairo_t * cr, double sx, double sy), (cr, sx, sy))
DELAY_LOAD_FUNCTION(CairoLibrary(), void, cairo_set_source_surface,
    (cairo_t * cr, cairo_surface_t* surface, double x, double y), (cr, surface, x, y))
DELAY_LOAD_FUNCTION(CairoLibrary(), void, cairo_show_page, (cairo_t * cr), (cr))
DELAY_LOAD_FUNCTION(
    CairoLibrary(), void, cairo_surface_destroy, (cairo_surface_t * surface), (surface))
DELAY_LOAD_FUNCTION(
    CairoLibrary(), void, cairo_surface_finish, (cairo_surface_t * surface), (surface))
DELAY_LOAD_FUNCTION(
    CairoLibrary(), void, cairo_surface_flush, (cairo_surface_t * surface), (surface))
DELAY_LOAD_FUNCTION(CairoLibrary(), cairo_status_t, cairo_surface_set_mime_data,
    (cairo_surface_t * surface, const char* mime_type, const unsigned char* data,
        unsigned long length, cairo_destroy_func_t destroy, void* closure),
    (surface, mime_type, data, length, destroy, closure))
DELAY_LOAD_FUNCTION(
    CairoLibrary(), cairo_status_t, cairo_surface_status, (cairo_surface_t * surface), (surface))
DELAY_LOAD_FUNCTION(
    CairoLibrary(), void, cairo_translate, (cairo_t * cr, double tx, double ty), (cr, tx, ty))
