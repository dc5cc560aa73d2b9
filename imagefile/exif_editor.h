// imagefile/exif_editor.h
//
// The EXIF editor's pages: the orientation (with a preview of the picture turned as chosen),
// the artist, copyright and user comment texts, and the three dates, each with the choice
// whether it is applied. The pages only hold values; the caller reads them after OK and writes
// the tags.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/imaging/kit_bitmap.h"

struct ExifEditorValues {
    int orientation = 0; // EXIF orientation 0..8, 0 undefined
    BOOL applyOrientation = FALSE;
    CString artist, copyright, comments;
    BOOL applyArtist = FALSE, applyCopyright = FALSE, applyComments = FALSE;
    // "YYYY:MM:DD hh:mm:ss": taken, modified, digitized (the tags DateTimeOriginal, DateTime
    // and DateTimeDigitized); empty for a date the file does not have.
    CString dates[3];
    int dateChoices[3] = { -1, -1, -1 }; // 0 leave, 1 apply, 2 delete; -1 none: left
    BOOL applyToAll = FALSE; // the date taken stands for the other two as well
};

// Runs the sheet "Exif Editor" over parent with values as the start; source (may be null) is
// the picture the orientation page previews. IDOK (values hold what was chosen) or IDCANCEL.
INT_PTR ShowExifEditorSheet(HWND parent, ExifEditorValues* values, const KitBitmap* source);

// A copy of bitmap turned as an EXIF orientation says it is stored (0 and 1: as it is).
KitBitmapPtr OrientedCopy(const KitBitmap* bitmap, int orientation);
// An EXIF date text of exactly 19 characters into a time; FALSE for any other text.
BOOL ParseExifDate(const CString& text, SYSTEMTIME* time);
CString FormatExifDate(const SYSTEMTIME& date, const SYSTEMTIME& time);

// The warning before the EXIF editor: backup (in/out) offers a copy of the files into the
// backup folder, hide (out) keeps the warning away for the rest of the session. IDOK or
// IDCANCEL (nothing changed).
INT_PTR ShowExifWarningDialog(HWND parent, BOOL* backup, BOOL* hide);
