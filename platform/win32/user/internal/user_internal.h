// platform/win32/user/internal/user_internal.h
//
// Everything the layer's files share and nobody outside it sees: the window table
// (window_table.h), each thread's queue (thread_queue.h) and the windows of other
// processes (remote.h). Headers outside platform/win32/user never include these.
#pragma once

#include "platform/win32/user/internal/remote.h"
#include "platform/win32/user/internal/thread_queue.h"
#include "platform/win32/user/internal/window_table.h"
