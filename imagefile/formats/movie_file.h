// imagefile/formats/movie_file.h
//
// Movie files as album items: their description (size and length), type name and product
// text, a still frame as a kit bitmap and a frame on the clipboard, all through MCI devices
// of the media layer opened by file name (open, where, time format, status, seek, update and
// close, each waiting for its end). While the "Image" option DisableMovies is set (the
// default), no movie is opened: a movie is still described as one, without size or length.
// Every failure ends quietly with the results below; a device opened is always closed.
#pragma once

#include "core/image_file_info.h"
#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"

// The movie row's information: clears the record; format 8194 (movie), kit value 2, filled,
// and with movies enabled the source size and the length in milliseconds. E_INVALIDARG for
// no record or an empty path, E_FAIL when the movie cannot be opened, else S_OK.
HRESULT ReadMovieInfo(LPCTSTR path, CImageFileInfo* info);

// The shell's type name of the file and, with movies enabled, the device's product text;
// each output may be null. TRUE when anything was filled.
BOOL GetMovieFileInfo(LPCTSTR path, CString* typeName, CString* information);

// Where a still frame is taken when none is asked for: half of a movie under 2 s, 1 s up to
// 15 s, a fifteenth up to 75 s, 5 s beyond (milliseconds in and out).
DWORD DefaultMovieFramePosition(DWORD lengthMs);

// The frame at seconds (0: DefaultMovieFramePosition) as a new 24-bit kit bitmap, or null.
// sizeMode 1 halves it, 2 doubles it.
KitBitmapPtr ExtractMovieFrame(LPCTSTR path, int sizeMode, double seconds);

// A movie item's thumbnail source in one opening of the movie: info described as
// ReadMovieInfo describes it, and the frame at positionMs (0: DefaultMovieFramePosition) as a
// new 24-bit kit bitmap at the movie's own size, or null (movies disabled, a movie nothing
// can play or seek, a damaged one). info may be null.
KitBitmapPtr LoadMovieThumbnail(LPCTSTR path, CImageFileInfo* info, DWORD positionMs);

// The frame at seconds onto the clipboard as a device-independent bitmap (CF_DIB), without
// emptying it first; not held back by DisableMovies. TRUE when the clipboard took it.
BOOL CopyMovieFrameToClipboard(LPCTSTR path, double seconds);
