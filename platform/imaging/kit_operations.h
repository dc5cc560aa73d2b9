// platform/imaging/kit_operations.h
//
// The kit's processing operations described once. Each row has a name, declared parameters
// (type, range, step, default, and the code a refused value gets), the input depths it takes
// and the output it makes. The functions of kit_bitmap.h and kit_color_adjust.h that change
// one bitmap by a few values (flip, mirror, rotate, resize, trim, grey, invert, fill and the
// colour adjustments) are rows run through the same steps: the declared checks, all before
// any pixel is touched, then the output sized from the declaration, then a row kernel over
// the rows. Queries (histogram, colour count), two-bitmap work (combine), the full depth
// change with its palette kinds and painting stay plain functions.
// Dialogs, batch scenarios and tests find an operation by name and show or check its
// parameters from the declaration; the functions of kit_bitmap.h stay the direct interface.
#pragma once

#include "platform/imaging/kit_bitmap.h"

#include <cstddef>

constexpr int KIT_MAX_OPERATION_PARAMETERS = 4;

// What a parameter's value means; the range and step are checked whatever the type.
enum KitParameterType {
    KIT_PARAM_INTEGER, // a count, size, position or change
    KIT_PARAM_BOOLEAN, // 0 or 1
    KIT_PARAM_COLOR, // COLORREF, 0x00BBGGRR
    KIT_PARAM_BITS, // bits per pixel; values between the kit's depths round up
    KIT_PARAM_TURN, // hundredths of a degree; whole turns are dropped before the check
};

struct KitParameter {
    const char* Name; // "width", "angle", ...
    KitParameterType Type;
    long Minimum;
    long Maximum;
    long Default;
    long Step; // values are multiples of it; 1 takes every value in range
    int Error; // the code a refused value gets from the operation's own function
};

// Input depths an operation takes, one bit per depth.
constexpr DWORD KIT_DEPTH_1 = 0x01;
constexpr DWORD KIT_DEPTH_4 = 0x02;
constexpr DWORD KIT_DEPTH_8 = 0x04;
constexpr DWORD KIT_DEPTH_16 = 0x08;
constexpr DWORD KIT_DEPTH_24 = 0x10;
constexpr DWORD KIT_DEPTH_32 = 0x20;
constexpr DWORD KIT_DEPTH_ALL = 0x3F;
// The bit of a depth, or 0 for a depth the kit does not keep.
DWORD KitDepthBit(int bitsPerPixel);

// The picture an operation makes.
struct KitShape {
    LONG Width;
    LONG Height;
    int BitsPerPixel;
};

struct KitOperationModel; // the kit's own: bitmap-dependent checks and the row kernels

struct KitOperation {
    const char* Name; // "flip", "rotate", ...
    const char* Description;
    int ParameterCount;
    KitParameter Parameters[KIT_MAX_OPERATION_PARAMETERS];
    DWORD Depths; // KIT_DEPTH_* the operation takes; others are KIT_ERROR_BITS_PER_PIXEL
    // The output for a valid input and accepted values (ParameterCount of them).
    KitShape (*Output)(const KitBitmap* input, const long* values);
    const KitOperationModel* Model;
};

// Every operation, in a fixed order; count receives the number of rows.
const KitOperation* KitOperations(size_t* count);
const KitOperation* KitFindOperation(const char* name);

// Runs an operation with values (ParameterCount of them; null: the defaults) checked against
// its declaration, exactly as the operation's own function does: KIT_ERROR_INV_BITMAP, then
// KIT_ERROR_BITS_PER_PIXEL for a depth it does not take, then the declared Error of the first
// refused value. A refused call changes nothing. The calling thread's status callback
// (kit_file.h) hears the rows made as a percent; when it stops the operation, the answer is
// KIT_ERROR_USER_ABORT and a picture changed in place is left part done (callers that may
// stop work on a copy).
int KitApplyOperation(const KitOperation* operation, KitBitmap* bitmap, const long* values);

// The registry's entry for dialogs and scenarios: by name, with the value count checked.
// KIT_ERROR_INV_PARAMETER names no operation, a wrong count or a value outside its declared
// range or step, whatever code the operation's own function gives for it.
int KitRunOperation(const char* name, KitBitmap* bitmap, const long* values, int valueCount);

// How many threads an operation on a large picture runs its rows on: 0 (the default) the
// machine's cores, 1 the calling thread alone. Process-wide; the previous value is returned.
// Results are the same whatever the count.
int KitSetProcessingThreads(int count);
