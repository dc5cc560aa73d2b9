// platform/win32/gdi/gdi.h
//
// The GDI layer: what the product uses of gdi32, over 32-bit surfaces, with FreeType and
// fontconfig for glyphs. Other folders include this header only. Window DCs come from the
// user layer (GetDC, BeginPaint).
#pragma once

#include "platform/win32/kernel/kernel.h"

#include "platform/win32/gdi/blits.h"
#include "platform/win32/gdi/device_context.h"
#include "platform/win32/gdi/dib_blit.h"
#include "platform/win32/gdi/draw_text.h"
#include "platform/win32/gdi/drawing.h"
#include "platform/win32/gdi/gdi_objects.h"
#include "platform/win32/gdi/metafile.h"
#include "platform/win32/gdi/printer_dc.h"
#include "platform/win32/gdi/region.h"
#include "platform/win32/gdi/shapes.h"
