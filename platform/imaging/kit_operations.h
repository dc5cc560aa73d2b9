// platform/imaging/kit_operations.h
//
// The kit's in-place operations described once: each has a name, declared parameters (name,
// range, default) and a runner. Dialogs, batch scenarios and tests find an operation by name,
// show or check its parameters from the declaration, and run it with values that the
// registry has validated against the declared ranges first. The functions of kit_bitmap.h
// stay the direct interface; this table drives them.
#pragma once

#include "platform/imaging/kit_bitmap.h"

#include <cstddef>

constexpr int KIT_MAX_OPERATION_PARAMETERS = 4;

struct KitParameter {
    const char* Name; // "width", "angle", ...
    long Minimum;
    long Maximum;
    long Default;
};

struct KitOperation {
    const char* Name; // "flip", "rotate", ...
    const char* Description;
    int ParameterCount;
    KitParameter Parameters[KIT_MAX_OPERATION_PARAMETERS];
    // Runs on a valid bitmap with validated values (ParameterCount of them).
    int (*Run)(KitBitmap* bitmap, const long* values);
};

// Every operation, in a fixed order; count receives the number of rows.
const KitOperation* KitOperations(size_t* count);
const KitOperation* KitFindOperation(const char* name);
// Validates values (null: the defaults) against the declaration, then runs the operation.
// KIT_ERROR_INV_PARAMETER names no operation or a value out of its range.
int KitRunOperation(const char* name, KitBitmap* bitmap, const long* values, int valueCount);
