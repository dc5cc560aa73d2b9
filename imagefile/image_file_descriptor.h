// imagefile/image_file_descriptor.h
//
// What an image file is and who reads it, decided once per file. DescribeImageFile opens the
// file, reads the first bytes and walks one priority table (image_file_descriptor.cpp): the
// signature first, then the extension, and the kit last for files that have neither (TGA)
// or that no row knows (its error is the answer). The descriptor carries the decision and
// the open file with what was read of its header; the information reader, the thumbnail
// maker and the loader take it, so a load opens the file once and reads its header once,
// and a caller that already decided passes the descriptor on instead of deciding again.
#pragma once

#include "imagefile/format_handlers.h"
#include "platform/afx/cstring.h"
#include "platform/imaging/kit_file_source.h"

// Who reads a decided file.
enum class ImageReader {
    None, // the file could not be opened: error says why
    Album, // an album file, never an image
    Kit, // the imaging kit's codecs
    Gif, // the program's GIF reader
    Handler, // a row of the format handler table
};

struct ImageFileDescriptor {
    CString path;
    const char* formatName = ""; // the deciding row's name ("JPEG", "Nikon NEF", ...)
    ImageReader reader = ImageReader::None;
    const ImageFormatHandler* handler = nullptr; // the row, for ImageReader::Handler
    bool bySignature = false; // decided by the file's bytes, not its name
    // The kit may read the file when the decided reader fails (false where the handler
    // table alone answers for the format, as for Nikon files).
    bool kitFallback = true;
    // For the kit: the format its name tells, for bytes that carry no signature (MacPaint,
    // raw fax); 0 when the bytes decide (KitLoadOptions::Format).
    int kitFormat = 0;
    int error = 0; // the kit's code when reader is None
    KitFileSource source; // the open file and the bytes read of it
};

// 1 when decided; else the kit's code for a file that cannot be opened or read (the
// descriptor then says ImageReader::None and holds the code in error). An album is decided
// by its name and not opened. null descriptor: -2.
int DescribeImageFile(LPCTSTR path, ImageFileDescriptor* descriptor);

// The descriptor's own for path: decided before, for this file. The loaders take a descriptor
// from their caller only when it describes the file they were asked for.
bool DescribesFile(const ImageFileDescriptor* descriptor, LPCTSTR path);

// The handler table's rows take paths. While a scope lives on a thread, a row reader there
// that opens the scope's file by name reads through the descriptor's open file instead
// (FindOpenedImageFile), so a decided file is not opened again. Scopes nest.
class OpenedImageFileScope {
public:
    explicit OpenedImageFileScope(ImageFileDescriptor& file);
    ~OpenedImageFileScope();
    OpenedImageFileScope(const OpenedImageFileScope&) = delete;
    OpenedImageFileScope& operator=(const OpenedImageFileScope&) = delete;

private:
    ImageFileDescriptor* m_previous;
};

// The open file of the innermost scope on this thread when it is path's, else null.
KitFileSource* FindOpenedImageFile(LPCTSTR path);
