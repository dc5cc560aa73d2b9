// core/log_font.h
//
// The logical-font record as the library stores it (registry values, option records): the
// drawing layer's LOGFONT, 60 bytes in the platform's field order. Stored font values depend
// on that layout, hence the checks below.
#pragma once

#include "platform/win32/gdi/gdi_objects.h"

#include <cstddef>

static_assert(sizeof(LOGFONT) == 60, "stored font records are 60 bytes");
static_assert(offsetof(LOGFONT, lfItalic) == 20 && offsetof(LOGFONT, lfFaceName) == 28,
    "stored font records keep the platform's field offsets");

// What the option defaults use beyond the drawing layer's constants.
#ifndef OUT_TT_PRECIS
#define OUT_TT_PRECIS 4
#endif
#ifndef DRAFT_QUALITY
#define DRAFT_QUALITY 1
#endif
