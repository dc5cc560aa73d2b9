// player/engine/player_helpers.h
//
// The small stateless helpers the player's engine and windows share that are not windows:
// file times and sizes as the player shows them, trimming a set of characters off one end of
// a text. The speakers' mute switch of mixer 0 (the program's own output, whose switch
// silences every sound and movie the program plays) is show/mixer_lines.h, shared with the
// main library's Sound Recorder. Fitting a picture into a frame, the caption font record and its
// defaults, the palette size of a DIB and the sound-type test are the core's
// (core/picture_frame.h, core/log_font.h, core/color_functions.h, core/path_functions.h) and
// are used from there.
#pragma once

#include "show/mixer_lines.h"

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

// FormatFileTime flags.
#define PFT_SHORTDATE 0x01u // the date in the short date format
#define PFT_TIME 0x02u // the time (appended after one blank to a non-empty text)
#define PFT_LONGDATE 0x04u // the date in the long date format (wins over PFT_SHORTDATE)
#define PFT_LOCAL 0x08u // convert from UTC to local time first
#define PFT_SECONDS 0x10u // the time with seconds

// With a date flag the date replaces text; with PFT_TIME the time is appended to what text
// then holds. A null time or one that cannot be converted leaves text unchanged.
void FormatFileTime(const FILETIME* time, DWORD flags, CString& text);

// exact: the count in decimal digits; else "n bytes" below 1024, "x.y KB" below 1 MB,
// "x.y MB" from there on (of the whole 64-bit count).
void FormatFileSize(ULONGLONG count, BYTE exact, CString& text);

// Removes the longest run of characters of set from the start (fromStart) or from the end;
// a null or empty set changes nothing.
void TrimChars(CString& text, BOOL fromStart, LPCSTR set);
