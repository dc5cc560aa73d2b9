// imagefile/item_properties.h
//
// The item properties sheet: pages about one item and its file, chosen by the kind of file:
// "Album" for an album file, "Movie" for a movie, else "Image" (with the volume of removable
// media in an album) followed by "File comments", the file's metadata with a button that
// copies it all. The Image page steps through the pages of a multi-page file. A Minolta MRW
// or Canon CRW picture adds the page of its raw development, on which the picture gets
// settings of its own; their "Apply" ends the sheet (which has no OK) and stores them.
#pragma once

#include "platform/afx/collections.h"
#include "platform/win32/kernel/kernel.h"

class CBaseItem;
class CMosaicDoc;

// Runs the sheet "Properties" over parent for item (document, when given, resolves its path
// and keeps its record). page: the page on show of a multi-page file (0: the first). TRUE
// when the raw development changed: the item holds it, its record where it is stored was
// updated, and every window showing the file was told.
BOOL ShowItemProperties(HWND parent, CBaseItem* item, CMosaicDoc* document, DWORD page);
// The same for a window without a grid's document (the image window): item carries the full
// path, and its record lives in the album at sourcePath when that names one, else with the
// file's folder.
BOOL ShowFileItemProperties(HWND parent, CBaseItem* item, LPCTSTR sourcePath, DWORD page);

// The text "Copy All" puts on the clipboard: each field's name, a tab, its value (in double
// quotes when it holds a line feed or a tab) and CR LF.
CString FormatFileCommentsText(const CStringArray& names, const CStringArray& values);
