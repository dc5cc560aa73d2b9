// core/log_font.h
//
// The logical-font record as the library stores it (registry values, option records): 60
// bytes in the platform's field order. It lives here until the drawing layer exists, which
// should take it over (and the constants) unchanged: stored font values depend on the layout.
#pragma once

#include "platform/win32/kernel/win_base.h"

#include <cstddef>

#ifndef LF_FACESIZE
#define LF_FACESIZE 32
#endif

struct LOGFONT {
    LONG lfHeight; // negative: character height in pixels
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight; // 400 normal, 700 bold
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE]; // zero-terminated
};
using LPLOGFONT = LOGFONT*;

static_assert(sizeof(LOGFONT) == 60, "stored font records are 60 bytes");
static_assert(offsetof(LOGFONT, lfItalic) == 20 && offsetof(LOGFONT, lfFaceName) == 28,
    "stored font records keep the platform's field offsets");

#ifndef FW_NORMAL
#define FW_NORMAL 400
#endif
#ifndef ANSI_CHARSET
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#endif
#ifndef OUT_TT_PRECIS
#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#endif
#ifndef CLIP_DEFAULT_PRECIS
#define CLIP_DEFAULT_PRECIS 0
#endif
#ifndef DEFAULT_QUALITY
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#endif
#ifndef VARIABLE_PITCH
#define DEFAULT_PITCH 0
#define VARIABLE_PITCH 2
#endif
#ifndef FF_SWISS
#define FF_DONTCARE 0x00
#define FF_SWISS 0x20
#endif
