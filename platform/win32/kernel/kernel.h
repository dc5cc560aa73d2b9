// platform/win32/kernel/kernel.h
//
// The kernel layer: what the product uses of kernel32, over POSIX, inotify and dlopen.
// Other folders include this header only.
#pragma once

#include "platform/win32/kernel/win_base.h"

#include "platform/win32/kernel/assertion.h"
#include "platform/win32/kernel/change_notification.h"
#include "platform/win32/kernel/console.h"
#include "platform/win32/kernel/error_text.h"
#include "platform/win32/kernel/file.h"
#include "platform/win32/kernel/file_mapping.h"
#include "platform/win32/kernel/file_time.h"
#include "platform/win32/kernel/find_file.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/install_layout.h"
#include "platform/win32/kernel/locale.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/named_object.h"
#include "platform/win32/kernel/os_calls.h"
#include "platform/win32/kernel/process.h"
#include "platform/win32/kernel/profile.h"
#include "platform/win32/kernel/runtime_home.h"
#include "platform/win32/kernel/sync.h"
#include "platform/win32/kernel/system.h"
#include "platform/win32/kernel/text_conversion.h"
#include "platform/win32/kernel/thread.h"
#include "platform/win32/kernel/volume.h"
#include "platform/win32/kernel/wait.h"
