// imagefile/kept_metadata.h
//
// The camera's data a save keeps. The kit writes a new JPEG with an Exif block built from the
// few comments it knows, which would drop everything else the camera recorded (exposure, lens,
// maker notes) and the colour profile. So a save from a JPEG into a JPEG reads the source's
// Exif APP1 segment and ICC profile APP2 segments first and puts them, whole, into the file
// the kit wrote (the profile only where the loaders did not convert the pixels from it: while
// colour management converts, they are written as sRGB, which a file without a profile
// means). The
// pixels a save writes are upright (the loader turned them by the source's
// orientation, and a chosen rotation is applied to them), so the kept orientation tag is set to
// "normal". The source's profile also goes into the WebP and JPEG XL files a save writes
// (KeptSaveScope): the kit embeds it as it codes them.
//
// Segment layout read and written (big-endian lengths that count themselves):
//   FF D8                        start of image
//   FF En <len> <len-2 bytes>    application segments (E1 "Exif\0\0", E2 "ICC_PROFILE\0")
//   ...                          other segments up to the first scan (FF DA), then the rest
#pragma once

#include "imagefile/metadata/exif_fields.h"
#include "platform/win32/kernel/kernel.h"

#include <string>
#include <vector>

struct KeptMetadata {
    std::string exif; // the whole APP1 segment with its marker, or empty
    std::vector<std::string> icc; // the whole APP2 ICC segments in file order
    bool upright = true; // the saved pixels are upright: the kept orientation becomes 1

    bool IsEmpty() const { return exif.empty() && icc.empty(); }
};

// Reads the segments of a JPEG file; FALSE (and out emptied) for a file that is no JPEG, is
// damaged before its first scan, or cannot be read. A HEIF or AVIF file's EXIF block and
// profile are kept as the segments a JPEG would hold them in (its orientation normal: such
// pictures load upright by the container's own rotation).
BOOL ReadKeptMetadata(LPCTSTR source, KeptMetadata* out);

// The innermost KeptSaveScope's kept data on this thread, or null.
const KeptMetadata* KeptMetadataForSave();
// kept as a HEIF or AVIF file holds it: the Exif block from "Exif\0\0" on and the profile
// joined from its segments (either empty when not kept).
void KeptBlocksForContainer(const KeptMetadata& kept, std::string* exif, std::string* icc);

// Puts kept into the JPEG file at target (replacing the Exif and ICC segments the kit wrote)
// through a temporary file renamed over it, and sets a kept orientation to 1 when the pixels
// are upright (else it stays the source's, as their order is). 1 done, 0
// nothing to do (nothing kept, or the target is no JPEG), -1 failure (the target unchanged).
int ApplyKeptMetadata(LPCTSTR target, const KeptMetadata& kept);

// What a save keeps of the picture's source file, read before the save may replace it: its
// metadata records (written as the target format's comments; the picture is upright, so
// without an orientation) and, for a JPEG written from a JPEG, the whole Exif block and colour
// profile.
class SourceMetadata {
public:
    // upright: the pixels saved were turned by the source's orientation (as the loader turns
    // them when the option says so); otherwise they are in the source's stored order and keep
    // its orientation tag.
    explicit SourceMetadata(LPCTSTR source, BOOL upright = TRUE);
    // The records for SaveImageFile, or null when the source had none to read.
    const CMetaTagList* Records() const { return m_read ? &m_records : nullptr; }
    // After a save to path: the Exif block and profile into it (a JPEG only); as
    // ApplyKeptMetadata.
    int KeepIn(LPCTSTR path) const { return ApplyKeptMetadata(path, m_kept); }
    // The kept blocks a KeptSaveScope hands to a save into a HEIF or AVIF file.
    const KeptMetadata* Kept() const { return &m_kept; }

    // The source's ICC colour profile, or empty.
    const std::vector<BYTE>& Profile() const { return m_profile; }

private:
    CMetaTagList m_records;
    BOOL m_read = FALSE;
    KeptMetadata m_kept;
    std::vector<BYTE> m_profile;
};

// What the saves of the calling thread keep of a source while a scope lives: a HEIF or AVIF
// file takes the kept Exif block and profile while it is written (not afterwards, as a JPEG's
// segments are put in by ApplyKeptMetadata; orientation as that sets it), and a WebP or JPEG
// XL file embeds the source's colour profile as the kit codes it. Scopes nest for the kept
// blocks; the profile is cleared when the scope that set it ends. Null keeps nothing.
class KeptSaveScope {
public:
    // The kept blocks only (a picture saved over its own file has no separate profile).
    explicit KeptSaveScope(const KeptMetadata* kept);
    // The source's kept blocks and, with profile, its colour profile (a save into a new file;
    // a page put into an existing file keeps that file's).
    explicit KeptSaveScope(const SourceMetadata* source, bool profile = true);
    ~KeptSaveScope();
    KeptSaveScope(const KeptSaveScope&) = delete;
    KeptSaveScope& operator=(const KeptSaveScope&) = delete;

private:
    const KeptMetadata* m_previous;
    bool m_profileSet = false;
};
