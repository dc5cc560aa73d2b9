// core/log_font.h
//
// The logical-font record as the library stores it (registry values, option records) is the
// GDI layer's LOGFONT: 60 bytes in the platform's field order. Stored font values depend on
// that layout, which the checks below pin.
#pragma once

#include "platform/win32/gdi/gdi.h"

#include <cstddef>

static_assert(sizeof(LOGFONT) == 60, "stored font records are 60 bytes");
static_assert(offsetof(LOGFONT, lfItalic) == 20 && offsetof(LOGFONT, lfFaceName) == 28,
    "stored font records keep the platform's field offsets");
