// platform/imaging/codecs/kit_codec.h
//
// The interface between the kit's file entry points (kit_file.cpp) and its readers and
// writers: one Codec row per file family (sniff, information, load, save, comment), the
// load and save requests they take, the bounded byte reader every parser reads outside bytes
// through, the TIFF/EXIF structure reader and the comment table shared by JPEG, TIFF and PNG,
// and the DIB helpers that BMP, ICO and the bitmap's DIB exchange share. Private to the kit.
#pragma once

#include "platform/imaging/internal/kit_internal.h"
#include "platform/imaging/kit_list.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class KitFileSource;

namespace glimmora::kit {

// --- Bounded reading of outside bytes --------------------------------------------------------
struct ByteReader {
    const BYTE* data = nullptr;
    size_t size = 0;
    bool little = true;

    bool Has(size_t offset, size_t count) const { return offset <= size && count <= size - offset; }
    uint8_t U8(size_t o) const { return Has(o, 1) ? data[o] : 0; }
    uint16_t U16(size_t o) const
    {
        if (!Has(o, 2))
            return 0;
        return little ? uint16_t(data[o] | data[o + 1] << 8) : uint16_t(data[o] << 8 | data[o + 1]);
    }
    uint32_t U32(size_t o) const
    {
        if (!Has(o, 4))
            return 0;
        return little ? uint32_t(data[o]) | uint32_t(data[o + 1]) << 8 | uint32_t(data[o + 2]) << 16
                | uint32_t(data[o + 3]) << 24
                      : uint32_t(data[o]) << 24 | uint32_t(data[o + 1]) << 16
                | uint32_t(data[o + 2]) << 8 | uint32_t(data[o + 3]);
    }
};

// Little-endian numbers appended to a byte buffer being written.
inline void Put16(std::vector<BYTE>& v, uint32_t x)
{
    v.push_back(BYTE(x));
    v.push_back(BYTE(x >> 8));
}
inline void Put32(std::vector<BYTE>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(BYTE(x >> (8 * i)));
}

// --- TIFF structures (EXIF blocks and TIFF files) ---------------------------------------------
struct IfdEntry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    size_t valueOffset = 0; // where the value bytes start (inline or pointed to), checked
    size_t valueBytes = 0;
};
// A TIFF structure in memory (a TIFF file, or the block after "Exif\0\0").
class TiffBlock {
public:
    bool Open(const BYTE* data, size_t size); // header check
    // Offset of IFD `index` (0-based) of the main chain, or 0. Loops and long chains stop.
    uint32_t IfdOffset(int index) const;
    int IfdCount() const;
    bool Find(uint32_t ifd, uint16_t tag, IfdEntry* entry) const;
    // First value of a SHORT/LONG/BYTE entry.
    bool Number(uint32_t ifd, uint16_t tag, uint32_t* value) const;
    // Sub-IFD (EXIF 34665) of an IFD, or 0.
    uint32_t SubIfd(uint32_t ifd, uint16_t tag) const;
    const ByteReader& Reader() const { return m_r; }

private:
    ByteReader m_r;
};
size_t TiffTypeSize(uint16_t type);

// The "Exif\0\0" block of a JPEG (APP1), or empty.
bool FindJpegExif(const BYTE* data, size_t size, const BYTE** exif, size_t* exifSize);
// The ICC profile of a JPEG, put together from its APP2 segments in their numbered order;
// false (profile empty) when there is none or its segments do not make one whole.
bool FindJpegIccProfile(const BYTE* data, size_t size, std::vector<BYTE>* profile);
// Whether the first size bytes of a JPEG hold every marker segment up to the start of its
// first scan, so that its description, orientation and colour profile can be read from them.
bool JpegHeadersWithin(const BYTE* data, size_t size);
// First COM segment of a JPEG.
bool FindJpegComment(const BYTE* data, size_t size, const BYTE** text, size_t* textSize);
// The embedded thumbnail of an EXIF block (IFD1, tags 513/514), bounds checked.
bool FindExifStamp(const BYTE* exif, size_t exifSize, const BYTE** jpeg, size_t* jpegSize);
int OrientationOfTiffBlock(const TiffBlock& block, uint32_t ifd);

// --- Comments ---------------------------------------------------------------------------------
struct CommentRow {
    int number;
    uint16_t tag; // TIFF/EXIF tag
    bool exifIfd; // lives in the EXIF sub-IFD
    uint16_t type; // 2 ASCII or 7 UNDEFINED
    const char* pngKey;
};
const CommentRow* FindCommentRow(int number);
const std::vector<CommentRow>& CommentRows();
// The calling thread's comments set for the next saves.
const std::map<int, std::vector<BYTE>>& PendingComments();
// The calling thread's profile set for the next saves (KitSetSaveProfile).
const std::vector<BYTE>& PendingProfile();
// Bytes of an "Exif\0\0" APP1 payload holding the given comments and resolution (no
// orientation); empty when there is nothing to write.
std::vector<BYTE> BuildExifBlock(const std::map<int, std::vector<BYTE>>& comments, LONG xdpi,
    LONG ydpi, const std::vector<BYTE>& stamp = {});

// --- Codecs -----------------------------------------------------------------------------------
struct LoadRequest {
    const BYTE* data = nullptr;
    size_t size = 0;
    int page = 1; // 1-based
    LONG wantedWidth = 0;
    LONG wantedHeight = 0;
    int bits = 0; // wanted depth, 0 native (decoders may honour it)
    int order = KIT_ORDER_BGR; // wanted order for 24/32 bits (decoders may honour it)
    KitLoadCallback callback = nullptr;
    void* userData = nullptr;
    KitFileInfo* info = nullptr; // filled by the codec's Info before the load
    int format = 0; // the format the caller names for bytes without a signature, or 0
    LONG renderDpi = 0; // drawings (metafiles, PostScript): dots per inch, 0 the default
    int pcdResolution = 0; // Photo CD: KitLoadOptions::PcdResolution
    int fpxResolution = 0; // FlashPix: KitLoadOptions::FpxResolution
    // Filled by a codec that finds an ICC profile in the file; empty for an untagged picture,
    // which is shown as sRGB.
    std::vector<BYTE> iccProfile;
    // Set when data is only the front of the file (every header, see JpegHeadersWithin) and
    // the decoder reads the rest from this file as it goes, from offset size on. Only the
    // JPEG reader is handed one.
    KitFileSource* rest = nullptr;
};

// Converts a freshly loaded picture from the profile its file carries (empty: sRGB) to the
// space the load asks for (KitLoadOptions::ColorTarget); kit_color_manage.cpp. A profile that
// does not describe the picture's colours, or cannot be read, leaves the pixels as stored.
void ManageLoadedColors(KitBitmap* bitmap, const std::vector<BYTE>& profile, int target);
// Whether the desktop gives the screen a profile (read once; lcms2 is not loaded for it).
bool HasScreenProfile();

// Reports a band of freshly decoded rows to the caller's callback; KIT_SUCCESS to go on.
int ReportRows(LoadRequest& req, KitBitmap* bitmap, LONG row, LONG lines);
// The end of a load that decoded the whole picture into decoded with result rc: its rows
// reported, then moved into bitmap; on any failure decoded is freed and bitmap untouched.
int FinishWholeLoad(LoadRequest& req, KitBitmap* decoded, int rc, KitBitmap* bitmap);

struct SaveRequest {
    int format = 0;
    int quality = 85; // 1..100
    int passes = 0;
    std::map<int, std::vector<BYTE>> comments;
    std::vector<BYTE>* existing = nullptr; // multi-page: the file so far (append/insert/replace)
    DWORD flags = 0;
    int page = 0;
    std::vector<BYTE> stamp; // JPEG bytes of the stamp to embed, or empty
    std::vector<std::pair<std::string, std::string>> texts; // PNG: keyword, value
    // The profile to embed (WebP and JPEG XL from KitSetSaveProfile; HEIF and AVIF from
    // KitSaveOptions::IccProfile), or empty.
    std::vector<BYTE> iccProfile;
    std::vector<BYTE> exif; // a whole EXIF block to embed in place of the comments, or empty
};

// The value of the first tEXt or uncompressed iTXt chunk named key of a PNG; false without one.
bool ReadPngText(const BYTE* data, size_t size, const std::string& key, std::string* text);

struct Codec {
    const char* name;
    bool (*sniff)(const BYTE* data, size_t size);
    int (*info)(const BYTE* data, size_t size, int page, KitFileInfo* info);
    int (*load)(LoadRequest& req, KitBitmap* bitmap); // native depth
    // Encodes a bitmap already at a depth the codec takes (see depths); nullptr: not written.
    int (*save)(const KitBitmap* bitmap, const SaveRequest& req, std::vector<BYTE>* out);
    int (*readComment)(const BYTE* data, size_t size, int page, int number, std::string* text);
    // Information that depends on the request (a named format, the size a drawing or a
    // Photo CD is loaded at); when set, the entry points ask it instead of info.
    int (*describe)(LoadRequest& req, KitFileInfo* info) = nullptr;
};

extern const Codec kBmpCodec;
extern const Codec kIcoCodec;
extern const Codec kPcxCodec;
extern const Codec kTgaCodec;
extern const Codec kPnmCodec;
extern const Codec kJpegCodec;
extern const Codec kPngCodec;
extern const Codec kTiffCodec;
extern const Codec kPsdCodec; // what it does not read goes to kMagickCodec
extern const Codec kMagickCodec;
extern const Codec kSunCodec;
extern const Codec kPaintCodec;
extern const Codec kPostScriptCodec;
// Enhanced metafiles: kMetafileCodec plays them through the GDI layer (kit_metafile.cpp, in the
// imaging target); the table of codecs holds kMetafileEntry, which recognises their bytes and
// hands the rest to the player the display's parts gave (kit_file.cpp).
extern const Codec kMetafileCodec;
extern const Codec kMetafileEntry;

// What of the codecs needs the display: the screen's colour profile and the enhanced-metafile
// player of the GDI layer. kit_display_parts.cpp hands them over before main in every program
// that links the painting kit (the imaging target); a program that links only the codecs
// (imaging_codecs) has no screen, so its pictures are sRGB, and its enhanced metafiles are
// recognised but not read (KIT_ERROR_FEATURE_NOT_SUPPORTED).
struct DisplayParts {
    std::vector<BYTE> (*screenProfile)(); // the profile the desktop gives the screen
    const Codec* metafile; // the enhanced-metafile codec
};
void SetDisplayParts(const DisplayParts& parts);
const DisplayParts& CurrentDisplayParts();

extern const Codec kCcittCodec;
extern const Codec kFlashPixCodec;
extern const Codec kWebpCodec;
extern const Codec kJxlCodec;

// The composed frames of an animated WebP file (kit_webp.cpp), each the whole canvas as 32-bit
// pixels with its Delay in milliseconds, appended to list; KIT_ERROR_IMAGE_TYPE for a still
// picture. loopCount receives the file's loop count (0: for ever).
int WebpAnimationFrames(
    const BYTE* data, size_t size, int order, HKITBITMAPLIST list, int* loopCount);

extern const Codec kHeifCodec; // HEIF and AVIF

// HEIF and AVIF (kit_heif.cpp): the format codes, whether this system's libheif has an
// encoder for one, the embedded thumbnail (KIT_ERROR_NO_STAMP without one) and the EXIF
// block from its TIFF header on (KIT_ERROR_BAD_TIFF_TAG without one).
bool IsHeifFormat(int format);
int HeifSniffFormat(const BYTE* data, size_t size); // KIT_FMT_HEIF, KIT_FMT_AVIF or 0
bool HeifCanWrite(int format);
int HeifStamp(const BYTE* data, size_t size, int order, KitBitmap* bitmap);
int HeifExif(const BYTE* data, size_t size, std::vector<BYTE>* tiff);
int HeifIcc(const BYTE* data, size_t size, std::vector<BYTE>* profile); // empty: none
// The XMP packet (its application/rdf+xml item); KIT_ERROR_BAD_TIFF_TAG when none, or over most.
int HeifXmp(const BYTE* data, size_t size, size_t most, std::vector<BYTE>* packet);

// The resolutions a FlashPix file stores, smallest first (kit_flashpix.cpp).
int FpxStoredSizes(const BYTE* data, size_t size, std::vector<std::pair<LONG, LONG>>* sizes);

// MacPaint, Microsoft Paint and GEM images (kit_bilevel.cpp).
bool IsPaintFormat(int format);

// Formats read through ImageMagick (kit_magick.cpp), and the sizes a Photo CD file stores
// (width and height pairs, smallest first, as KitLoadOptions::PcdResolution numbers them).
bool IsMagickFormat(int format);
int MagickStoredSizes(const BYTE* data, size_t size, std::vector<std::pair<LONG, LONG>>* sizes);
// How long one read through ImageMagick may take (120 seconds unless set); a read past it fails.
void SetMagickReadSeconds(double seconds);

// Headerless CCITT data (raw fax, IOCA) decoded through libtiff (kit_tiff.cpp) into a 1-bit
// bitmap, index 1 white. A height of 0: as many rows as the data holds.
enum class CcittCoding { Group3OneD, Group3TwoD, Group4, None };
struct CcittLayout {
    CcittCoding coding = CcittCoding::Group3OneD;
    LONG width = 1728; // a fax line
    LONG height = 0;
    bool lsbFirst = false; // bits of each byte from the least significant one
    LONG xDpi = 204, yDpi = 196;
};
constexpr LONG kMaxCcittSide = 65535;
int DecodeCcitt(const BYTE* data, size_t size, const CcittLayout& layout, KitBitmap* bitmap);
// A 1-bit bitmap of the layout's width and resolution (index 0 black, 1 white), its pixels
// for the caller to set.
int CreateBilevel(const CcittLayout& layout, LONG height, KitBitmap* bitmap);
bool IsCcittFormat(int format); // raw fax and IOCA codes (kit_ccitt.cpp)
// Raw Group 3 1-D fax of unknown width and bit order, both found from the data
// (kit_g3_fax.cpp); KIT_ERROR_FILE_FORMAT when it decodes as a fax under neither order.
int DecodeG3Fax(const BYTE* data, size_t size, KitBitmap* bitmap);

// Whole files, for the entry points: at most limit bytes of path (all when 0), total receiving
// the file's size; and a replace through a temporary file beside path (created with mode).
int ReadFileBytes(const char* path, size_t limit, std::vector<BYTE>* out, size_t* total = nullptr);
int WriteFileBytes(const char* path, const std::vector<BYTE>& bytes, unsigned mode = 0666);

// Helpers codecs share.
void SetCompression(KitFileInfo* info, const char* text);
void FinishInfo(KitFileInfo* info); // BytesPerLine, SizeMem from size and depth
int DibInfo(const BYTE* data, size_t size, KitFileInfo* info, bool fileHeader);
int DibLoad(const BYTE* data, size_t size, KitBitmap* bitmap, bool fileHeader, bool iconHalf);
// Size, depth and order of the DIB of one icon image (its height counts the AND mask).
int IconDibInfo(const BYTE* data, size_t size, KitFileInfo* info);
std::vector<BYTE> DibBytes(
    const KitBitmap* bitmap, bool fileHeader, DWORD compression, bool iconMask);
int ApplyOrientation(KitBitmap* bitmap, int orientation);
LONG DpiFromMetres(LONG perMetre);
LONG MetresFromDpi(LONG dpi);

} // namespace glimmora::kit
