// platform/imaging/kit.h
//
// The imaging kit: one include for the bitmap record and its operations (kit_bitmap.h), the
// files (kit_file.h), bitmap lists (kit_list.h), the operation table (kit_operations.h) and
// the result and format codes (kit_codes.h).
#pragma once

#include "platform/imaging/kit_bitmap.h"
#include "platform/imaging/kit_codes.h"
#include "platform/imaging/kit_color_adjust.h"
#include "platform/imaging/kit_file.h"
#include "platform/imaging/kit_filters.h"
#include "platform/imaging/kit_list.h"
#include "platform/imaging/kit_operations.h"
