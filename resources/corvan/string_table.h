// resources/corvan/string_table.h
//
// The string table of libCorvan: every text the library shows or uses as a fixed name,
// keyed by its resource id. core/string_resources.h (LoadResString) is the way product
// code reads it; this header is the raw lookup underneath.
#pragma once

#include "platform/win32/kernel/kernel.h"

// The text of string resource `id`, or null when the table has no such id. The returned
// text is static and never freed.
const char* FindCorvanString(UINT id);

namespace glimmora::resources {

// One row of the table. Rows are kept sorted by id so the lookup can bisect.
struct StringEntry {
    UINT id;
    const char* text;
};

// The whole table, for tests and tools that walk it (sorted by ascending id).
const StringEntry* CorvanStringTable(size_t* count);

} // namespace glimmora::resources
