// core/clipboard_formats.h
//
// What items carry when they leave or enter the library's windows through the clipboard or a
// drop: the library's registered clipboard formats, the standard dropped-file block, the
// "CorvaDataSourceType" block, the shell's preferred drop effect, the URL and HTML blocks of
// browsers, and the virtual files other programs offer by descriptor. The views and frames
// decide what to do with the data; this file only encodes, decodes and saves it.
//
// Data from other programs is outside input: every read is bounded by its block, and a
// dropped virtual file is written only under its plain name into the target folder. A name
// with a folder part ("a/x", "a\x"), "." or "..", or an absolute one after a relative first
// name, refuses the whole drop before anything is written.
//
// "CorvaDataSourceType" block: DWORD 0x10009 (not checked when read), DWORD document kind.
// "FileGroupDescriptor" block: DWORD count, then count entries of 332 bytes whose file name
// (260 bytes, zero-terminated) starts at byte 72.
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/ole/stream.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/shell/shell.h"

// The registered formats, registered once when the library is loaded.
extern UINT g_cfUniformResourceLocator; // "UniformResourceLocator": an ANSI URL
extern UINT g_cfThumbnailFormat; // "GlimmoraThumbnailFormat": item records
extern UINT g_cfFileName; // "FileName": one ANSI path
extern UINT g_cfFileGroupDescriptor; // "FileGroupDescriptor": virtual files
extern UINT g_cfHtmlFormat; // "HTML Format"
extern UINT g_cfTextFormat; // "GlimmoraTextFormat": data-entry field values
extern UINT g_cfDataSourceType; // "CorvaDataSourceType"
// Registered on first use.
UINT GetPreferredDropEffectFormat(); // "Preferred DropEffect"
UINT GetFileContentsFormat(); // "FileContents"

// Document kinds of the "CorvaDataSourceType" block.
constexpr DWORD kSourceBaseDocument = 0;
constexpr DWORD kSourceFolderMosaic = 1;
constexpr DWORD kSourceAlbum = 2;
constexpr DWORD kSourceParkingAlbum = 3;

// --- Dropped files -----------------------------------------------------------------------------

// The CF_HDROP block of the paths (movable, shareable): a 20-byte header, each path and its
// zero, one more zero. NULL when memory runs out or a path is empty.
HGLOBAL MakeDropFilesHandle(const CStringArray& paths);
// Appends each dropped path (at most 260 bytes) that is an album or whose extension the image
// format table knows.
void GetDroppedImageFiles(HGLOBAL drop, CStringArray& out);
// Appends every dropped file and every file below every dropped folder.
void CollectFilesFromHDrop(HGLOBAL drop, CStringArray& out);
// The same for the one path of a "FileName" block.
void CollectFilesFromFileName(HGLOBAL fileName, CStringArray& out);

// --- Virtual files -----------------------------------------------------------------------------

// Where the bytes of dropped virtual files come from: the "FileContents" stream of each
// descriptor entry (the data object of the drop, or the clipboard's).
class IDroppedFileContents {
public:
    // The stream of entry index, with one reference for the caller; NULL when not offered.
    virtual IStream* GetFileContents(int index) = 0;

protected:
    ~IDroppedFileContents() = default;
};

// Appends the descriptor's names to names. When the first name is absolute the names are real
// paths: *absolute is set, nothing is saved, TRUE. Otherwise each entry's stream is written,
// whole, to a new file <folder>/<name> (an existing file is an error), and TRUE comes back
// when at least one file was written. A refused name, a file that cannot be created (57347)
// or written (57346, and the part written is removed) shows its message box to owner and ends
// with FALSE. FALSE without a message for an empty or damaged descriptor or no contents.
BOOL SaveDroppedFileContents(HGLOBAL descriptor, CStringArray& names, LPCTSTR folder,
    BOOL* absolute, IDroppedFileContents* contents, HWND owner);
// TRUE when name may be written as a file of a folder: not empty, no '/' or '\', not "." or
// "..".
BOOL IsPlainFileName(LPCTSTR name);

// --- Small blocks ------------------------------------------------------------------------------

// The URL after "SourceURL:" in an "HTML Format" block, up to the line's end; TRUE and url
// set when it is not empty, else url unchanged.
BOOL ReadHtmlSourceUrl(CString& url, HGLOBAL html);
// The whole text of a "UniformResourceLocator" block; TRUE and url set when not empty.
BOOL ReadUrlData(CString& url, HGLOBAL data);
HGLOBAL MakeDataSourceTypeData(DWORD kind);
// The kind; 0 when the block cannot be read.
DWORD ReadDataSourceTypeData(HGLOBAL data);

// A new shell item list (freed with CoTaskMemFree or ILFree) holding parent's items (none when
// parent is null) followed by child's, with its terminator; NULL when child is null or memory
// runs out.
LPITEMIDLIST ConcatItemIdLists(LPCITEMIDLIST parent, LPCITEMIDLIST child);

// --- The clipboard -----------------------------------------------------------------------------

// Whether the clipboard offers CF_HDROP.
BOOL HasFileDropData();
// TRUE when the clipboard offers "FileGroupDescriptor" and none of CF_HDROP,
// "GlimmoraThumbnailFormat" and "FileName".
BOOL IsVirtualFileDrop();
// The clipboard's "Preferred DropEffect"; 1 (copy) when absent or unreadable.
DWORD GetClipboardDropEffect();
// Empties the clipboard (which the caller has opened) and puts the 4-byte effect block on it;
// the caller then adds the other formats.
void SetClipboardDropEffect(DWORD effect);
// A movable block holding text and its terminator, for CF_TEXT; null when memory runs out.
HGLOBAL NewTextBlock(const CString& text);
// Puts block on the clipboard (which the caller has opened) in format; the clipboard owns it
// from then on, and a block it does not take is freed. A null block puts nothing.
void PutClipboardBlock(UINT format, HGLOBAL block);
