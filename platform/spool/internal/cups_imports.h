// platform/spool/internal/cups_imports.h
//
// libcups, loaded when the printer layer first talks to the system's queues.
#pragma once

#include "platform/win32/kernel/delay_load.h"

namespace glimmora::spool {

// Available() is false on a system without libcups: it then has no system queues.
const DelayLoad& CupsLibrary();

} // namespace glimmora::spool
