// platform/imaging/sane_imports.cpp
//
// The functions of SANE the kit's TWAIN operations call, loaded with the library at the first
// call (platform/win32/kernel/delay_load.h): a program that never lists a scanner never maps
// SANE, and SANE's own back ends are looked for only then.
#include "platform/imaging/internal/sane_imports.h"

#include <sane/sane.h>

namespace glimmora::imaging {

const DelayLoad& SaneLibrary()
{
    static const DelayLoad library("libsane.so.1");
    return library;
}

} // namespace glimmora::imaging

using glimmora::imaging::SaneLibrary;

DELAY_LOAD_FUNCTION(SaneLibrary(), void, sane_cancel, (SANE_Handle handle), (handle))
DELAY_LOAD_FUNCTION(SaneLibrary(), void, sane_close, (SANE_Handle handle), (handle))
DELAY_LOAD_FUNCTION(SaneLibrary(), SANE_Status, sane_control_option,
    (SANE_Handle handle, SANE_Int option, SANE_Action action, void* value, SANE_Int* info),
    (handle, option, action, value, info))
DELAY_LOAD_FUNCTION(SaneLibrary(), void, sane_exit, (), ())
DELAY_LOAD_FUNCTION(SaneLibrary(), SANE_Status, sane_get_devices,
    (const SANE_Device*** device_list, SANE_Bool local_only), (device_list, local_only))
DELAY_LOAD_FUNCTION(SaneLibrary(), const SANE_Option_Descriptor*, sane_get_option_descriptor,
    (SANE_Handle handle, SANE_Int option), (handle, option))
DELAY_LOAD_FUNCTION(SaneLibrary(), SANE_Status, sane_get_parameters,
    (SANE_Handle handle, SANE_Parameters* params), (handle, params))
DELAY_LOAD_FUNCTION(SaneLibrary(), SANE_Status, sane_init,
    (SANE_Int * version_code, SANE_Auth_Callback authorize), (version_code, authorize))
DELAY_LOAD_FUNCTION(SaneLibrary(), SANE_Status, sane_open,
    (SANE_String_Const devicename, SANE_Handle* handle), (devicename, handle))
DELAY_LOAD_FUNCTION(SaneLibrary(), SANE_Status, sane_read,
    (SANE_Handle handle, SANE_Byte* data, SANE_Int max_length, SANE_Int* length),
    (handle, data, max_length, length))
DELAY_LOAD_FUNCTION(SaneLibrary(), SANE_Status, sane_start, (SANE_Handle handle), (handle))
