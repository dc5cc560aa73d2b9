// imagefile/internal/image_math.h
//
// Integer helpers of the pixel and size arithmetic.
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <cstdint>

namespace imagefile {

// The kernel layer's MulDiv, under the name this layer's code uses.
using ::MulDiv;

} // namespace imagefile
