// platform/imaging/kit_file.h
//
// Image files through the kit: file information, loading (with a row callback, a page and a
// wanted size per call: the kit keeps no process-wide page or resolution), the embedded stamp,
// saving, comments by number, and single TIFF/EXIF tags. JPEG goes through libjpeg-turbo
// (scaled DCT decoding for small pictures), PNG through libpng, TIFF through libtiff; BMP,
// PCX, TGA, PNM, ICO/CUR, MacPaint, Microsoft Paint and GEM images are the kit's own code;
// Photoshop, Sun raster, PICT, Photo CD,
// CALS, raw fax and Windows metafiles go through ImageMagick (codecs/kit_magick.cpp),
// Encapsulated PostScript through a Ghostscript program (codecs/kit_postscript.cpp).
// Every other format code answers KIT_ERROR_FILE_FORMAT.
#pragma once

#include "platform/imaging/kit_bitmap.h"
#include "platform/imaging/kit_list.h"

#include <vector>

#include <vector>

// --- File information --------------------------------------------------------------------------
constexpr DWORD KIT_FILEINFO_INTERLACED = 0x0001;
constexpr DWORD KIT_FILEINFO_TRANSPARENCY = 0x0002;
constexpr DWORD KIT_FILEINFO_HAS_STAMP = 0x0004; // an embedded (EXIF) thumbnail
constexpr DWORD KIT_FILEINFO_ANIMATED = 0x0008; // frames that play (KitLoadAnimationFile)
constexpr DWORD KIT_FILEINFO_GRAYSCALE = 0x0080; // indexed pixels known to be grey

struct KitFileInfo {
    int Format; // KIT_FMT_*
    LONG Width;
    LONG Height;
    int BitsPerPixel; // what a native load gives (1, 4, 8, 16, 24, 32)
    LONG BytesPerLine;
    int Order; // of a native load
    int ViewPerspective; // of a native load; the file-information "kit value"
    char Compression[20]; // zero-terminated text, e.g. "JPEG 4:2:0", "LZW", "None"
    LONG XResolution; // dots per inch, 0 = unknown
    LONG YResolution;
    DWORD SizeDisk; // bytes of the file (or block)
    DWORD SizeMem; // bytes of a native load (BytesPerLine * Height)
    int TotalPages; // pages or frames
    int PageNumber; // 1-based page described
    DWORD Flags; // KIT_FILEINFO_*
    int Orientation; // EXIF/TIFF orientation (tag 274), 0 when absent
};

// --- Status ------------------------------------------------------------------------------------
// Each thread has its own status callback, which hears the progress (0..100) of the loads and
// of the operations (kit_operations.h) made on that thread; an answer other than KIT_SUCCESS
// stops the load or the operation with KIT_ERROR_USER_ABORT.
// Per thread, so that a callback installed for one thread's work never stops another
// thread's load. Installing returns the callback it replaces, so a router can put it back.
using KitStatusCallback = int (*)(int percent);
KitStatusCallback KitSetStatusCallback(KitStatusCallback callback);
KitStatusCallback KitGetStatusCallback();

// --- Loading -----------------------------------------------------------------------------------
// The callback sees each band of decoded rows: info of the file, the bitmap being filled,
// the first stored byte of the band, flags (0), the band's first picture row and row count,
// and the caller's data. Any answer other than KIT_SUCCESS stops the load, which then returns
// that answer when it is negative and KIT_ERROR_USER_ABORT otherwise.
using KitLoadCallback = int (*)(KitFileInfo* info, KitBitmap* bitmap, BYTE* rows, DWORD flags,
    LONG row, LONG lines, void* userData);

constexpr DWORD KIT_LOAD_ALLOCATE = 0x0001;
constexpr DWORD KIT_LOAD_STORE = 0x0002;

struct KitLoadOptions {
    int Page; // 1-based; 0 counts as 1
    // When both are positive the caller wants a picture of at least this size: JPEG files
    // decode at 1/2, 1/4 or 1/8 (the smallest scale that still covers it). Other formats
    // load whole. The bitmap then has the smaller size; the information keeps the file's.
    LONG WantedWidth;
    LONG WantedHeight;
    // The format of bytes that carry no signature (KIT_FMT_MAC, KIT_FMT_PCT, raw fax), which
    // the caller knows from the file's name; 0: the bytes alone decide.
    int Format;
    // Drawings (Windows metafiles) are made at this many dots per inch; 0: 96.
    LONG RenderDpi;
    // Photo CD: the stored size to load, 1..6 for 96 x 64 up to 3072 x 2048 (each twice the
    // one before from 192 x 128 on); 0: 768 x 512, the base size.
    int PcdResolution;
    // FlashPix: the stored resolution to load, 1.. counting from the smallest; 0: the
    // largest.
    int FpxResolution;
    // Where the colours of a picture that carries an ICC profile (and, on a screen with a
    // profile of its own, of every picture) are taken: KIT_COLOR_* below. 0: the kit's
    // setting (KitSetColorManagement).
    int ColorTarget;
    // How the picture is turned by the file's orientation tag (EXIF/TIFF tag 274):
    // KIT_ORIENTATION_* below.
    int Orientation;
};

// Orientation of loaded pictures. By default TIFF files come turned as their tag says and
// every other format (JPEG) in stored order, which the image-file layer turns as its options
// say; a view that loads through the kit directly asks for one or the other for all formats.
constexpr int KIT_ORIENTATION_DEFAULT = 0;
constexpr int KIT_ORIENTATION_UPRIGHT = 1; // turned as the tag says, whatever the format
constexpr int KIT_ORIENTATION_STORED = 2; // as stored, whatever the format

// --- Colour management -------------------------------------------------------------------------
// A picture's file may say what its numbers mean (an embedded ICC profile: Display P3, Adobe
// RGB, a camera's space); a picture without one is sRGB. While colour management is on (the
// default), a load gives the picture in the screen's colours: converted from its profile to the
// profile the desktop gives the screen, or to sRGB where it gives none. An untagged picture on
// an sRGB screen is left as it is, and lcms2 (which does the conversions) is then never loaded.
//
// The colours a picture is held in are therefore the screen's, and so are those of a picture
// the kit writes: a save converts from the screen's profile to sRGB first and writes no
// profile (a file without one is read as sRGB everywhere). Pixels and what the file says of
// them always agree; what is lost is the gamut beyond sRGB of a wide-gamut picture that is
// saved again, which a save of converted pixels labelled with the old profile would only have
// made wrong. Pages (printing, PDF) are sRGB: their pictures are loaded with KIT_COLOR_SRGB.
constexpr int KIT_COLOR_DEFAULT = 0; // the kit's setting: the screen's colours, or as stored
constexpr int KIT_COLOR_SCREEN = 1; // the screen's colours even while the setting is off
constexpr int KIT_COLOR_SRGB = 2; // sRGB, for pages
constexpr int KIT_COLOR_STORED = 3; // the numbers as the file stores them
void KitSetColorManagement(BOOL on);
BOOL KitGetColorManagement();
// The screen's profile is read once, at the first load that needs it; this forgets it, so the
// next load reads it again (after the desktop changed it, or in tests of the headless
// display's profile).
void KitForgetScreenProfile();
// The ICC profile the file at data carries (JPEG, PNG, TIFF, and what other readers find);
// empty when it carries none. KIT_SUCCESS also for an untagged file.
int KitReadColorProfileMemory(const BYTE* data, size_t size, std::vector<BYTE>* profile);
// Whether a default load converts a picture carrying this profile: management is on, and
// lcms2 reads the profile and finds it describes RGB or grey pixels. A save that copies a
// file's profile segments keeps them only where it does not (the pixels are then the stored
// numbers the profile describes).
BOOL KitConvertsFromProfile(const BYTE* profile, size_t size);
// A picture in the screen's colours (a default load while management is on) converted to
// sRGB, for a page or a file; nothing changes while management is off or the screen has no
// profile.
int KitScreenToSrgb(KitBitmap* bitmap);
// Whether pictures are held in colours other than sRGB: management is on and the desktop
// gives the screen a profile.
BOOL KitScreenHasColorProfile();

// A headerless CCITT file (raw fax) does not tell its coding, size or resolution: the kit
// asks the program through this callback while it reads one, on the reading thread. The
// callback fills words with format (66, 67 or 68), width, height, 1, x and y dots per inch,
// 0 and 1, or leaves them zero when it knows nothing of the file. Returns the previous one.
using KitRawFaxCallback = int (*)(void* argument, DWORD* words);
KitRawFaxCallback KitSetRawFaxCallback(KitRawFaxCallback callback);

// bitsPerPixel 0 keeps the file's depth (rounded to 1/4/8/16/24/32); order applies to 24 and
// 32 bits. bitmap receives the picture only on success; pixel data it already owns is then
// freed, so pass a zeroed or initialised record. info, options may be null.
int KitFileInformation(const char* path, KitFileInfo* info, const KitLoadOptions* options);
int KitFileInformationMemory(
    const BYTE* data, size_t size, KitFileInfo* info, const KitLoadOptions* options);
int KitLoadFile(const char* path, KitBitmap* bitmap, int bitsPerPixel, int order, DWORD flags,
    KitLoadCallback callback, void* userData, const KitLoadOptions* options, KitFileInfo* info);
int KitLoadBitmap(const char* path, KitBitmap* bitmap, int bitsPerPixel, int order);
int KitLoadMemory(const BYTE* data, size_t size, KitBitmap* bitmap, int bitsPerPixel, int order,
    DWORD flags, KitLoadCallback callback, void* userData, const KitLoadOptions* options,
    KitFileInfo* info);
// The file's bytes [offset, offset + length) (length 0: to the end), through the kernel
// layer's file handle; the handle's position is left after the range.
int KitLoadFileOffset(HANDLE file, LONGLONG offset, DWORD length, KitBitmap* bitmap,
    int bitsPerPixel, int order, DWORD flags, KitLoadCallback callback, void* userData,
    const KitLoadOptions* options, KitFileInfo* info);
// The sizes a multi-resolution file (Photo CD) stores, smallest first, as width and height
// pairs numbered from 1 as KitLoadOptions::PcdResolution numbers them: the count (at most
// max are written), or KIT_ERROR_FEATURE_NOT_SUPPORTED for a file with one size.
int KitFileResolutions(const char* path, SIZE* sizes, int max);
int KitFileResolutionsMemory(const BYTE* data, size_t size, SIZE* sizes, int max);

// The frames of an animated picture the kit reads (WebP), appended to list for playback: each
// the whole canvas as composed, 32 bits (HasAlpha when the file has alpha), its Delay in
// milliseconds, Left and Top 0 and Disposal 2 (it replaces the frame before). KIT_ERROR_IMAGE_TYPE
// for a still picture or a format without animations here (GIF files are read by their own reader).
// loopCount, when given, receives the file's loop count (0: for ever).
int KitLoadAnimationFile(const char* path, HKITBITMAPLIST list, int order, int* loopCount);
int KitLoadAnimationMemory(
    const BYTE* data, size_t size, HKITBITMAPLIST list, int order, int* loopCount);

// The embedded stamp (the EXIF thumbnail of a JPEG or TIFF, the thumbnail picture of a HEIF or
// AVIF file); KIT_ERROR_NO_STAMP without one.
int KitLoadStamp(const char* path, KitBitmap* bitmap, int bitsPerPixel, int order);
int KitLoadStampMemory(
    const BYTE* data, size_t size, KitBitmap* bitmap, int bitsPerPixel, int order);

// --- Saving ------------------------------------------------------------------------------------
constexpr DWORD KIT_SAVE_OVERWRITE = 0x0000;
constexpr DWORD KIT_SAVE_APPEND = 0x0004; // add a page to a multi-page file (TIFF)
constexpr DWORD KIT_ESO_PLAIN_QUALITY = 0x10000; // quality factor is a 1..100 quality
constexpr DWORD KIT_ESO_INSERT_PAGE = 0x8000; // with KitSaveOptions::Page
constexpr DWORD KIT_ESO_REPLACE_PAGE = 0x4000;

constexpr DWORD KIT_ESO_STAMP = 0x0080; // JPEG: an EXIF stamp of StampWidth x StampHeight

// A keyword and its value, written as a PNG tEXt chunk (both Latin-1; the keyword 1..79
// characters). Records such as a shared thumbnail's source URI travel this way.
struct KitPngText {
    const char* Key;
    const char* Text;
};

struct KitSaveOptions {
    DWORD Flags; // KIT_ESO_*
    int Passes; // progressive JPEG when not 0
    int Page; // 1-based page for insert/replace
    LONG StampWidth = 0; // the stamp fits in this box (0: 160 x 120), keeping the proportions
    LONG StampHeight = 0;
    int StampBits = 0; // 8 (grey) or 24 (0: 24)
    // PNG: text chunks written before the pixels, in this order; other formats ignore them.
    const KitPngText* Texts = nullptr;
    int TextCount = 0;
    // HEIF and AVIF: an ICC profile and a whole EXIF block (TIFF header on, or with the
    // "Exif\0\0" prefix) to embed, kept from the picture's source; null for none. The
    // EXIF block takes the place of the comments.
    const BYTE* IccProfile = nullptr;
    size_t IccProfileSize = 0;
    const BYTE* Exif = nullptr;
    size_t ExifSize = 0;
};

// TRUE when the kit writes this format code (at some depth).
BOOL KitIsSaveFormat(int format);
// The JPEG quality (1..100) a quality factor writes (as KitSaveFile takes it, without
// KIT_ESO_PLAIN_QUALITY), or -1 for a factor the kit refuses.
int KitQualityOfFactor(int qualityFactor);

// Quality factor: 2 (best) .. 255 (smallest), presets -1 .. -9 (-1 best), 0 the default.
// Files are written beside the target and renamed over it: a failed save leaves the old file.
// bitsPerPixel 0 keeps the bitmap's depth; the bitmap itself is never changed.
int KitSaveFile(const char* path, const KitBitmap* bitmap, int format, int bitsPerPixel,
    int qualityFactor, DWORD flags, const KitSaveOptions* options);
// The encoded file in a new buffer (free it with KitFreeMemory).
int KitSaveMemory(BYTE** data, size_t* size, const KitBitmap* bitmap, int format, int bitsPerPixel,
    int qualityFactor, const KitSaveOptions* options);
// Writes at the handle's position and reports the bytes written.
int KitSaveFileOffset(HANDLE file, LONGLONG offset, DWORD* written, const KitBitmap* bitmap,
    int format, int bitsPerPixel, int qualityFactor, const KitSaveOptions* options);
void KitFreeMemory(BYTE* data);
// Removes page (1-based) of a multi-page TIFF; KIT_ERROR_DELETE_LAST_PAGE for the only one.
int KitDeletePage(const char* path, int page);

// --- Comments and tags ------------------------------------------------------------------------
// Comment numbers are the metadata ids of the EXIF field table for text fields: 0 artist,
// 1 copyright, 2 date/time, 3 description (the JPEG COM segment, PNG "Description", TIFF 270),
// 4 host computer, 5 make, 6 model, 7 document name, 8 page name, 9 software, 22 date/time
// original, 23 date/time digitized, 37 user comment.
//
// Sets (data non-null) or clears a comment that every later save of the calling thread
// writes until it is cleared; size counts the bytes (a terminator is dropped).
int KitSetComment(int number, const BYTE* data, size_t size);
// The ICC colour profile the calling thread's next saves embed where the format holds one
// (WebP, JPEG XL), so that a picture saved from a tagged file keeps its colours; null or 0
// bytes: none (a JPEG XL file is then tagged sRGB).
int KitSetSaveProfile(const BYTE* icc, size_t size);
// The ICC profile a file carries (JPEG APP2 segments, a WebP ICCP chunk, a JPEG XL colour
// encoding other than sRGB): KIT_SUCCESS with *profile filled, or an error with it emptied.
int KitReadProfile(const char* path, std::vector<BYTE>* profile);
// Reads comment `number` of a file into buffer; returns the byte count (0 when absent,
// cut to size) or a negative code.
int KitReadComment(
    const char* path, int number, BYTE* buffer, size_t size, const KitLoadOptions* options);
// One tag of the first IFD (or of page options->Page) of a TIFF, or of the EXIF block of a
// JPEG: type (TIFF type code), count and up to size bytes of value in host byte order.
// Returns the value's byte length, or KIT_ERROR_BAD_TIFF_TAG when absent.
int KitReadTag(const char* path, WORD tag, WORD* type, DWORD* count, BYTE* buffer, size_t size,
    const KitLoadOptions* options);
// The value of the first tEXt or uncompressed iTXt chunk named key of a PNG in memory: the
// byte count (cut to size), 0 when there is none, KIT_ERROR_FILE_FORMAT for bytes that are no
// PNG.
int KitReadPngTextMemory(
    const BYTE* data, size_t size, const char* key, char* buffer, size_t bufferSize);
// The EXIF block of a HEIF or AVIF file (they keep it as an item of their own, not in a JPEG
// segment): where its TIFF header lies in the file's bytes and how long it runs, when the
// file stores it in one piece. KIT_ERROR_BAD_TIFF_TAG when the file has none, the file's
// error code when it cannot be read.
int KitFindContainerExif(const BYTE* data, size_t size, size_t* offset, size_t* length);
// The ICC profile of a HEIF or AVIF file: its length (0 when the file has none, or only colour
// numbers), up to size bytes of it copied to buffer (may be null); the file's error code when it
// cannot be read.
int KitReadContainerIcc(const BYTE* data, size_t size, BYTE* buffer, size_t bufferSize);
// The XMP packet of a HEIF or AVIF file (its application/rdf+xml item), at most `most` bytes:
// KIT_SUCCESS with the packet, KIT_ERROR_BAD_TIFF_TAG when the file has none or a larger one,
// the file's error code when it cannot be read.
int KitReadContainerXmp(const BYTE* data, size_t size, size_t most, std::vector<BYTE>* packet);
// EXIF/TIFF orientation (274 of the first IFD) of a file or block: 1..8, or 0 when absent.
// HEIF and AVIF files answer 0: their pictures load upright.
int KitReadOrientation(const char* path);
int KitReadOrientationMemory(const BYTE* data, size_t size);
