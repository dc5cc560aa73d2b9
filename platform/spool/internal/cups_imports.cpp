// platform/spool/internal/cups_imports.cpp
//
// The functions of libcups the printer layer calls, loaded with the library at the first call
// (platform/win32/kernel/delay_load.h): a program that never lists or prints to a system queue
// never maps libcups and the TLS, Kerberos and service-discovery libraries it brings.
#include "platform/spool/internal/cups_imports.h"

#include <cups/cups.h>

namespace glimmora::spool {

// Gives the printer code its one handle on libcups and defines the library functions that code
// calls as delay-loaded ones. Each definition names CupsLibrary() as its source, so the functions
// and the explicit checks with Available() and Loaded() all work on the same object. The printer
// code calls Available() before its first request and gives up quietly when the library is absent.
const DelayLoad& CupsLibrary()
{
    // A function-local static is built once, at the first call and safely across threads, and does
    // not depend on the order in which other files initialise their globals. The name carries the
    // library's ABI number, as the runtime loader expects, and not the bare name used when
    // linking.
    static const DelayLoad library("libcups.so.2");
    return library;
}

} // namespace glimmora::spool

using glimmora::spool::CupsLibrary;

// These stand outside the namespace because cups.h declares the functions globally and callers use
// them by those names. An entry gives the library, the return type, the name, the parameters and
// then the same parameter names as call arguments. Both lists are in parentheses so that their
// commas do not split the macro's arguments. Keep the two in the same order: name and value here
// have the same type, so a swap would still compile. Types must match the prototypes in cups.h.
DELAY_LOAD_FUNCTION(CupsLibrary(), int, cupsAddOption,
    (const char* name, const char* value, int num_options, cups_option_t** options),
    (name, value, num_options, options))
DELAY_LOAD_FUNCTION(CupsLibrary(), ipp_t*, cupsDoRequest,
    (http_t * http, ipp_t* request, const char* resource), (http, request, resource))
DELAY_LOAD_FUNCTION(CupsLibrary(), void, cupsFreeOptions, (int num_options, cups_option_t* options),
    (num_options, options))
DELAY_LOAD_FUNCTION(CupsLibrary(), const char*, cupsGetDefault2, (http_t * http), (http))
DELAY_LOAD_FUNCTION(CupsLibrary(), ipp_status_t, cupsLastError, (), ())
DELAY_LOAD_FUNCTION(CupsLibrary(), int, cupsPrintFile2,
    (http_t * http, const char* name, const char* filename, const char* title, int num_options,
        cups_option_t* options),
    (http, name, filename, title, num_options, options))
DELAY_LOAD_FUNCTION(CupsLibrary(), void, cupsSetServer, (const char* server), (server))
DELAY_LOAD_FUNCTION(CupsLibrary(), http_uri_status_t, httpAssembleURI,
    (http_uri_coding_t encoding, char* uri, int urilen, const char* scheme, const char* username,
        const char* host, int port, const char* resource),
    (encoding, uri, urilen, scheme, username, host, port, resource))
DELAY_LOAD_FUNCTION(CupsLibrary(), ipp_attribute_t*, ippAddString,
    (ipp_t * ipp, ipp_tag_t group, ipp_tag_t value_tag, const char* name, const char* language,
        const char* value),
    (ipp, group, value_tag, name, language, value))
DELAY_LOAD_FUNCTION(CupsLibrary(), ipp_attribute_t*, ippAddStrings,
    (ipp_t * ipp, ipp_tag_t group, ipp_tag_t value_tag, const char* name, int num_values,
        const char* language, const char* const* values),
    (ipp, group, value_tag, name, num_values, language, values))
DELAY_LOAD_FUNCTION(CupsLibrary(), void, ippDelete, (ipp_t * ipp), (ipp))
DELAY_LOAD_FUNCTION(CupsLibrary(), ipp_attribute_t*, ippFindAttribute,
    (ipp_t * ipp, const char* name, ipp_tag_t value_tag), (ipp, name, value_tag))
DELAY_LOAD_FUNCTION(CupsLibrary(), ipp_attribute_t*, ippFirstAttribute, (ipp_t * ipp), (ipp))
DELAY_LOAD_FUNCTION(
    CupsLibrary(), int, ippGetBoolean, (ipp_attribute_t * attr, int element), (attr, element))
DELAY_LOAD_FUNCTION(CupsLibrary(), int, ippGetCount, (ipp_attribute_t * attr), (attr))
DELAY_LOAD_FUNCTION(
    CupsLibrary(), int, ippGetInteger, (ipp_attribute_t * attr, int element), (attr, element))
DELAY_LOAD_FUNCTION(CupsLibrary(), const char*, ippGetName, (ipp_attribute_t * attr), (attr))
DELAY_LOAD_FUNCTION(CupsLibrary(), int, ippGetRange,
    (ipp_attribute_t * attr, int element, int* upper), (attr, element, upper))
DELAY_LOAD_FUNCTION(CupsLibrary(), int, ippGetResolution,
    (ipp_attribute_t * attr, int element, int* yres, ipp_res_t* units),
    (attr, element, yres, units))
DELAY_LOAD_FUNCTION(CupsLibrary(), ipp_status_t, ippGetStatusCode, (ipp_t * ipp), (ipp))
DELAY_LOAD_FUNCTION(CupsLibrary(), const char*, ippGetString,
    (ipp_attribute_t * attr, int element, const char** language), (attr, element, language))
DELAY_LOAD_FUNCTION(CupsLibrary(), ipp_t*, ippNewRequest, (ipp_op_t op), (op))
DELAY_LOAD_FUNCTION(CupsLibrary(), ipp_attribute_t*, ippNextAttribute, (ipp_t * ipp), (ipp))
DELAY_LOAD_FUNCTION(CupsLibrary(), pwg_media_t*, pwgMediaForPWG, (const char* pwg), (pwg))
