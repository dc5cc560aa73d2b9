// slideshow/exporter/slideshow_export.h
//
// The slideshow export run: the work of the batch function "Slideshow Creator". From the
// batch items (one per image file, with the result files of the scenario's earlier steps),
// the export options and a slideshow profile it writes a show package (show_package.h) and
// from it, by the options, a self-running program or a screen saver (the player program with
// the package appended), a copy of the player and a CD's autorun.inf beside it. Progress and
// a line per slide go to the batch log; every problem is logged and the user-facing ones are
// appended to the error text.
//
// The package is written under a temporary name beside the output and renamed over it only
// when it is whole, so a failed run never leaves a half-written file in place of an older one.
#pragma once

#include "batch/scenario_function.h"
#include "core/image_file_info.h"
#include "slideshow/export/show_export_options.h"

class CParamBag;
class CBaseItem;
class CCorvaDoc;

// The caller's result word.
constexpr int kShowExportDone = 0;
constexpr int kShowExportCancelled = 1; // through the batch callback
constexpr int kShowExportError = 1000;
constexpr int kShowExportDiskCancelled = 3000; // at a disk prompt

// The player programs a program or screen saver is made from, and the name a player copy
// takes beside the output.
inline constexpr const char* kShowPlayerProgram = "kdplayer";
inline constexpr const char* kShowScreenSaverProgram = "kdplayss";

// The folder the player programs are taken from: the product's programs folder as seen from
// the library (its own folder when built, bin/ when installed) unless one is set (an empty or
// null folder goes back to that one).
void SetShowPlayerFolder(LPCTSTR folder);
CString GetShowPlayerFolder();

// items: CBatchItem pointers; bag: "ParentHwnd" (owner of prompts) and "Document" (the source
// document, may be missing); callback and progress may be null. Returns the package's
// storage result: 0, or a failure (0x80004005 when the package could not be made); 0 for
// the refusals before anything is written. *result (may be null) is one of the codes above;
// options->createdTime is the run's start and options->outputPath the file made.
HRESULT BuildSlideShowPackage(CPtrArray* items, CShowExportOptions* options,
    const CSlideShowProfile* profile, CParamBag* bag, ProgressCallback callback,
    ProgressContext* progress, CString* errorText, int* result);

// --- Helpers of the run -----------------------------------------------------------------------

// A slide's file as it goes into a show: a BMP or JPEG file (IsBmpOrJpegFormat) (or one whose
// information cannot be read) as it is; another format converted by conversion (1 JPEG, 2 BMP) into
// a temporary file of its own. FALSE when conversion is 0 and the format needs one. On TRUE,
// outPath is the file to take (empty when the image could not be loaded), converted says whether it
// is a temporary file the caller deletes, extension is the stored file's ("jpg", "bmp" or the
// source's own without its dot), format its kit code and *preparedInfo (when given) the
// stored file's information, so that no caller reads it twice.
BOOL PrepareShowImage(DWORD conversion, LPCTSTR source, CString& outPath, BOOL& converted,
    CString& extension, DWORD& format, CBaseItem* item, CImageFileInfo* preparedInfo = nullptr);

// Gives the file name or path the extension (without its dot); an empty one leaves it.
void AdoptFileExtension(CString& path, LPCTSTR extension);

// An item's thumbnail as an image file in memory: the album's stored bytes, else the item's
// thumbnail (made first by the document when it has none) encoded. FALSE when none can be had.
BOOL GetItemThumbnailBytes(CCorvaDoc* document, CBaseItem* item, std::vector<BYTE>& bytes);

// Writes text (followed by CR LF) into the batch log without counting; nothing without a
// processor.
void LogExportLine(ProgressContext* progress, LPCTSTR text);
