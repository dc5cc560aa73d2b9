// imagefile/metadata/metadata_reading.h
//
// One entry point reads every piece of metadata of an image file into a CMetaTagList,
// choosing the reader by the file's kit format code (the TIFF structure reader's text tags
// for LZW TIFF files, the EXIF reader for the rest) and falling back to the kit's comments
// when a file has no EXIF/TIFF structure. Beside it: the comments the saver writes into a
// saved file, with the product's stamp texts where a field has no value of its own.
#pragma once

#include "imagefile/metadata/exif_fields.h"
#include "platform/win32/kernel/kernel.h"

// Clears the list first. E_INVALIDARG for an empty path; E_FAIL when format is -1 and the
// file's format cannot be found. Otherwise the chosen reader's result. With makeTexts, the
// file's XMP packet (xmp_reader.h) fills the description and the original date/time the
// reader left empty, and the result is S_OK when it gave one.
HRESULT ReadImageMetadataEx(
    LPCSTR path, DWORD format, CMetaTagList& list, BOOL keepRaw, BOOL makeTexts);
// Texts, no raw data: what the album items keep.
HRESULT ReadImageMetadata(LPCSTR path, DWORD format, CMetaTagList& list);
// Raw data, no texts, the format from the kit; TRUE when the result is not negative.
BOOL ReadImageMetadataRaw(LPCSTR path, CMetaTagList& list);

// TRUE when the file's TIFF structure is "MM"; base receives its offset (formats 96, 97: 0;
// 98, 101: the Exif segment's; any other format: FALSE and 0).
BOOL ProbeExifByteOrder(LPCSTR path, DWORD format, DWORD* base);
// Minolta first, then Canon, each reading blocks through the path.
BOOL DecodeMakerNoteComment(
    LPCSTR path, const BYTE* note, DWORD size, BOOL motorola, CMetaTagList* list, DWORD base);

// Tells the kit to write no comment for every field on the next save.
void ClearSaveComments();
// 1 when the format carries no comments, else 0, or E_FAIL when a kit call failed.
HRESULT PrepareSaveComments(DWORD format, const CMetaTagList* list);

BOOL IsBmpOrJpegFormat(DWORD format); // 6, 10, 21, 23, 98, 101

// Lets the layers below read through this one: the album items' metadata
// (SetItemMetadataSource) and the core's file type names (SetImageTypeNameResolver).
// Called once when the library starts.
void InstallImageFileServices();
