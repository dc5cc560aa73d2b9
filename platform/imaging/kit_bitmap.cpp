// platform/imaging/kit_bitmap.cpp
#include "platform/imaging/kit.h"
