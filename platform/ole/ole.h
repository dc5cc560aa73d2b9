// platform/ole/ole.h
//
// The component layer in one include: GUIDs, IUnknown and result codes, the owning interface
// pointer and the reference-counting base, the component runtime (CoCreateInstance), streams, the memory
// stream over global memory, compound-file storages, and the task allocator.
#pragma once

#include "platform/ole/com_ptr.h"
#include "platform/ole/com_runtime.h"
#include "platform/ole/guid.h"
#include "platform/ole/hglobal_stream.h"
#include "platform/ole/ref_counted.h"
#include "platform/ole/storage.h"
#include "platform/ole/stream.h"
#include "platform/ole/task_memory.h"
#include "platform/ole/unknown.h"
