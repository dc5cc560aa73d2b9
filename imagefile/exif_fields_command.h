// imagefile/exif_fields_command.h
//
// "Edit Exif Fields...": the warning with its backup offer, the EXIF editor sheet (filled from
// the file when one item is chosen), then the chosen tags written into every item's file,
// each copied into the backup folder first when asked. Every window then forgets what it
// knew about the changed files.
#pragma once

#include "imagefile/exif_editor.h"
#include "imagefile/metadata/exif_writer.h"
#include "platform/afx/collections.h"

class CBaseItem;
class CMosaicDoc;

// The four lists the page values give: tags to set and to remove, in IFD0 and in the Exif
// IFD, in the order Artist, User comments, Copyright, orientation, then the dates.
struct ExifEditLists {
    ExifTagList ifd0Set, exifSet;
    std::vector<WORD> ifd0Remove, exifRemove;
    BOOL IsEmpty() const
    {
        return ifd0Set.empty() && exifSet.empty() && ifd0Remove.empty() && exifRemove.empty();
    }
};
ExifEditLists BuildExifEditLists(const ExifEditorValues& values);

// The editor's start for one file: its orientation, texts and dates as stored.
void ReadExifEditorValues(LPCTSTR path, CBaseItem* item, ExifEditorValues* values);

// Writes the lists into path in the order Exif IFD set, IFD0 remove, Exif IFD remove, IFD0 set,
// stopping at the first failure. 0 (S_OK) or the failure; errorWord gets the writer's word.
HRESULT ApplyExifEditLists(LPCTSTR path, const ExifEditLists& lists, int* errorWord);

// The command over items (CBaseItem*, the caller's) of document (may be null).
void EditExifFields(HWND owner, CMosaicDoc* document, CPtrArray* items);

// The session's choices of the warning: shown at all, and the backup copy.
void ResetExifWarningChoices();
