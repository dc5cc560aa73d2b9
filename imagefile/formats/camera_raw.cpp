// imagefile/formats/camera_raw.cpp
//
// The raw rows over LibRaw. Each call makes its own decoder and lets it go before returning,
// so threads decode side by side. The dcraw option words map onto LibRaw's parameters; an
// unknown word, or a number that does not begin with a digit, refuses the decode. The picture
// is LibRaw's 8-bit output (BT.709 gamma, white point at the brightest 1 %), written bottom-up
// into the DIB and clipped to it.
//
// LibRaw is loaded with the first raw file (libraw_imports.cpp): decoders are made and let go
// through its C interface, and this file is compiled without run-time type information, so that
// nothing here names a symbol of LibRaw's but the functions loaded then. Our stream's own
// type information would name LibRaw's base class; LibRaw never asks a stream for its type.
#include "imagefile/formats/camera_raw.h"
#include "imagefile/formats/libraw_imports.h"

#include "album/item_records.h"
#include "core/crw_develop_settings.h"
#include "core/options.h"
#include "core/settings.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_extension.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_file_descriptor.h"
#include "platform/imaging/kit.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// libjpeg's header wants the standard C declarations before it.
#include <jpeglib.h>

// The stream below derives from LibRaw's stream base, whose inline constructor and destructor
// store the base's vtable, which LibRaw itself defines. Optimised builds fold those stores
// into the derived class's own; an unoptimised build keeps them and would name the library's
// vtable, which no program links (LibRaw is loaded at the first raw file). The reference is
// weak instead: nothing virtual is called while only the base part exists, so its value is
// never used.
asm(".weak _ZTV26LibRaw_abstract_datastream");

namespace {

constexpr const char* kRawSection = "General\\RAWLoadParam";
constexpr size_t kMaxOptionWords = 253;

struct ImageDeleter {
    void operator()(libraw_processed_image_t* image) const { libraw_dcraw_clear_mem(image); }
};
using ProcessedImage = std::unique_ptr<libraw_processed_image_t, ImageDeleter>;

// A decoder made and let go by the library itself.
struct DecoderCloser {
    void operator()(LibRaw* raw) const { libraw_close(&raw->imgdata); }
};
using Decoder = std::unique_ptr<LibRaw, DecoderCloser>;

// Null when LibRaw is not installed or has no memory left.
Decoder MakeDecoder()
{
    libraw_data_t* data
        = glimmora::imagefile::LibRawLibrary().Available() ? libraw_init(0) : nullptr;
    return Decoder(data ? static_cast<LibRaw*>(data->parent_class) : nullptr);
}

// A kit code for a decoder error: the file is not one it reads, or it is damaged.
HRESULT RawError(int librawError)
{
    switch (librawError) {
    case LIBRAW_FILE_UNSUPPORTED:
    case LIBRAW_REQUEST_FOR_NONEXISTENT_IMAGE:
    case LIBRAW_NO_THUMBNAIL:
    case LIBRAW_UNSUPPORTED_THUMBNAIL:
        return KitErrorHandlerResult(KIT_ERROR_FILE_FORMAT);
    case LIBRAW_UNSUFFICIENT_MEMORY:
    case LIBRAW_MEMPOOL_OVERFLOW:
        return E_OUTOFMEMORY;
    case LIBRAW_CANCELLED_BY_CALLBACK:
        return KitErrorHandlerResult(KIT_ERROR_USER_ABORT);
    case LIBRAW_IO_ERROR:
    case LIBRAW_DATA_ERROR:
    case LIBRAW_TOO_BIG:
        return KitErrorHandlerResult(KIT_ERROR_FILE_READ);
    default:
        return librawError == ENOENT ? KitErrorHandlerResult(KIT_ERROR_FILE_NOT_FOUND)
                                     : KitErrorHandlerResult(KIT_ERROR_FILE_OPEN);
    }
}

// The camera maker the decoder found is the row's (LibRaw spells makers its own way).
bool SameMaker(const LibRaw& raw, LPCSTR maker)
{
    struct Maker {
        const char* name;
        unsigned index;
    };
    static const Maker kMakers[] = {
        { kRawMakerCanon, LIBRAW_CAMERAMAKER_Canon },
        { kRawMakerNikon, LIBRAW_CAMERAMAKER_Nikon },
        { kRawMakerSony, LIBRAW_CAMERAMAKER_Sony },
        { kRawMakerFuji, LIBRAW_CAMERAMAKER_Fujifilm },
    };
    for (const Maker& m : kMakers)
        if (std::strcmp(m.name, maker) == 0 && raw.imgdata.idata.maker_index == m.index)
            return true;
    return strcasecmp(raw.imgdata.idata.make, maker) == 0;
}

// The decoder's reads through a file the loader opened before (a descriptor's source): what
// the information read is not read again for the pixels, and the file is not opened again.
class RawSourceStream final : public LibRaw_abstract_datastream {
public:
    explicit RawSourceStream(KitFileSource& source)
        : m_source(source)
    {
    }

    int valid() override { return m_source.IsOpen() ? 1 : 0; }
    int read(void* buffer, size_t size, size_t count) override
    {
        if (size == 0 || count == 0)
            return 0;
        const long long got = m_source.ReadAt(m_at, buffer, size * count);
        if (got <= 0)
            return 0;
        m_at += ULONGLONG(got);
        return int(ULONGLONG(got) / size);
    }
    int seek(INT64 offset, int whence) override
    {
        INT64 base = 0;
        if (whence == SEEK_CUR)
            base = INT64(m_at);
        else if (whence == SEEK_END)
            base = INT64(m_source.Size());
        else if (whence != SEEK_SET)
            return -1;
        const INT64 at = base + offset;
        m_at = at < 0 ? 0 : std::min<ULONGLONG>(ULONGLONG(at), m_source.Size());
        return 0;
    }
    INT64 tell() override { return INT64(m_at); }
    INT64 size() override { return INT64(m_source.Size()); }
    int get_char() override
    {
        unsigned char c;
        return read(&c, 1, 1) == 1 ? c : -1;
    }
    char* gets(char* text, int size) override
    {
        if (!text || size <= 0)
            return nullptr;
        int n = 0;
        while (n < size - 1) {
            const int c = get_char();
            if (c < 0)
                break;
            text[n++] = char(c);
            if (c == '\n')
                break;
        }
        text[n] = '\0';
        return n > 0 ? text : nullptr;
    }
    // One number as fscanf would read it: blanks skipped, then the word up to the next blank.
    int scanf_one(const char* format, void* value) override
    {
        int c = get_char();
        while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0')
            c = get_char();
        char word[32];
        size_t n = 0;
        while (c >= 0 && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\0'
            && n < sizeof word - 1) {
            word[n++] = char(c);
            c = get_char();
        }
        if (c >= 0)
            seek(-1, SEEK_CUR);
        word[n] = '\0';
        return n ? std::sscanf(word, format, value) : EOF;
    }
    int eof() override { return m_at >= m_source.Size() ? 1 : 0; }
    void* make_jas_stream() override { return nullptr; }
    // Lossy raw data (some DNG and Kodak files) is decoded by libjpeg, reading from here on.
    int jpeg_src(void* decompressor) override
    {
        auto* cinfo = static_cast<j_decompress_ptr>(decompressor);
        if (!cinfo)
            return -1;
        if (!cinfo->src)
            cinfo->src = static_cast<jpeg_source_mgr*>((*cinfo->mem->alloc_small)(
                reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegSource)));
        auto* source = reinterpret_cast<JpegSource*>(cinfo->src);
        source->stream = this;
        source->manager.next_input_byte = nullptr;
        source->manager.bytes_in_buffer = 0;
        source->manager.init_source = [](j_decompress_ptr) {};
        source->manager.fill_input_buffer = FillJpegBuffer;
        source->manager.skip_input_data = SkipJpegData;
        source->manager.resync_to_restart = jpeg_resync_to_restart;
        source->manager.term_source = [](j_decompress_ptr) {};
        return 0;
    }

private:
    struct JpegSource {
        jpeg_source_mgr manager; // first, so that the decompressor's src points at it
        RawSourceStream* stream;
        JOCTET buffer[16384];
    };

    static boolean FillJpegBuffer(j_decompress_ptr cinfo)
    {
        auto* source = reinterpret_cast<JpegSource*>(cinfo->src);
        int got = source->stream->read(source->buffer, 1, sizeof source->buffer);
        if (got <= 0) {
            // Past the data's end: an end marker, as libjpeg's own sources give a cut file.
            source->buffer[0] = 0xFF;
            source->buffer[1] = JPEG_EOI;
            got = 2;
        }
        source->manager.next_input_byte = source->buffer;
        source->manager.bytes_in_buffer = size_t(got);
        return TRUE;
    }

    static void SkipJpegData(j_decompress_ptr cinfo, long count)
    {
        if (count <= 0)
            return;
        auto* source = reinterpret_cast<JpegSource*>(cinfo->src);
        if (size_t(count) <= source->manager.bytes_in_buffer) {
            source->manager.next_input_byte += count;
            source->manager.bytes_in_buffer -= size_t(count);
            return;
        }
        source->stream->seek(INT64(size_t(count) - source->manager.bytes_in_buffer), SEEK_CUR);
        source->manager.next_input_byte = nullptr;
        source->manager.bytes_in_buffer = 0;
    }

    KitFileSource& m_source;
    ULONGLONG m_at = 0;
};

// Opens the file in the decoder; a missing file answers ENOENT (the decoder says only "I/O").
// A file the loader opened before is read through its open file (stream holds the reader,
// and must outlive the decoder's use of it).
int OpenRaw(LibRaw& raw, LPCTSTR path, std::unique_ptr<LibRaw_abstract_datastream>& stream)
{
    if (KitFileSource* source = FindOpenedImageFile(path)) {
        stream = std::make_unique<RawSourceStream>(*source);
        return raw.open_datastream(stream.get());
    }
    if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
        return ENOENT;
    return libraw_open_file(&raw.imgdata, path);
}

// A damaged file is reported through the result, not printed.
void IgnoreDataError(void*, const char*, const int) { }

// The decoder's defaults before every call.
void SetDefaults(LibRaw& raw)
{
    raw.set_dataerror_handler(IgnoreDataError, nullptr);
    libraw_output_params_t& p = raw.imgdata.params;
    p.bright = 1.0f;
    p.user_mul[0] = p.user_mul[2] = 0.0f; // no multipliers: 1.0 for red and blue
    p.four_color_rgb = 0;
    p.use_auto_wb = 0;
    p.use_camera_wb = 0;
    p.shot_select = 0;
    p.highlight = 0; // clip colours
    p.output_color = 1; // sRGB
    p.output_bps = 8;
    p.gamm[0] = 0.45; // BT.709
    p.gamm[1] = 4.5;
}

bool TakeNumber(const std::vector<std::string>& words, size_t& i, double* value)
{
    if (i + 1 >= words.size() || !std::isdigit(static_cast<unsigned char>(words[i + 1][0])))
        return false;
    *value = std::atof(words[++i].c_str());
    return true;
}

// The dcraw option words onto the decoder; false for a word it does not know.
bool ApplyOptions(LibRaw& raw, const std::vector<std::string>& words)
{
    libraw_output_params_t& p = raw.imgdata.params;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w.size() != 2 || w[0] != '-')
            return false;
        double a = 0, b = 0;
        switch (w[1]) {
        case 'B': // bilateral filter: this decoder has none; its numbers are still checked
            if (!TakeNumber(words, i, &a) || !TakeNumber(words, i, &b))
                return false;
            break;
        case 'b':
            if (!TakeNumber(words, i, &a))
                return false;
            p.bright = float(a);
            break;
        case 'r':
            if (!TakeNumber(words, i, &a))
                return false;
            p.user_mul[0] = float(a);
            p.user_mul[1] = p.user_mul[3] = p.user_mul[1] ? p.user_mul[1] : 1.0f;
            break;
        case 'l':
            if (!TakeNumber(words, i, &a))
                return false;
            p.user_mul[2] = float(a);
            p.user_mul[1] = p.user_mul[3] = p.user_mul[1] ? p.user_mul[1] : 1.0f;
            break;
        case 'k':
            if (!TakeNumber(words, i, &a))
                return false;
            p.user_black = int(a);
            break;
        case 't':
            if (!TakeNumber(words, i, &a))
                return false;
            p.user_flip = int(a) & 7;
            break;
        case 'q':
            if (!TakeNumber(words, i, &a))
                return false;
            p.user_qual = int(a);
            break;
        case 'o':
            if (!TakeNumber(words, i, &a))
                return false;
            p.output_color = int(a);
            break;
        case 'h':
            p.half_size = 1;
            p.four_color_rgb = 1;
            break;
        case 'f':
            p.four_color_rgb = 1;
            break;
        case 'd':
            p.no_interpolation = 1;
            break;
        case 'a':
            p.use_auto_wb = 1;
            break;
        case 'w':
            p.use_camera_wb = 1;
            break;
        case 'j':
            p.use_fuji_rotate = 0;
            break;
        case 's':
            p.shot_select = 1;
            break;
        case 'n':
            p.highlight = 1;
            break;
        case 'm':
            p.output_color = 0;
            break;
        case 'z':
        case 'e':
        case 'i':
        case 'c':
        case 'v':
        case '2':
        case '3':
        case '4':
            break; // no effect on a picture in memory
        default:
            return false;
        }
    }
    return true;
}

std::vector<std::string> SplitOptions(const CString& text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char* c = text;; ++c) {
        if (*c == ' ' || *c == '\t' || *c == '\0') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            if (!*c)
                break;
        } else {
            word += *c;
        }
    }
    return words;
}

// Progress: percentages at the decoder's stages; an answer of 0 cancels.
struct Progress {
    RawProgressFunc function;
    void* data;
    bool cancelled = false;
    int last = -1;

    bool Report(int percent)
    {
        if (!function || cancelled || percent <= last)
            return !cancelled;
        last = percent;
        Sleep(0);
        if (function(percent, data) == 0)
            cancelled = true;
        return !cancelled;
    }
};

int OnDecoderProgress(void* data, enum LibRaw_progress stage, int iteration, int expected)
{
    auto* progress = static_cast<Progress*>(data);
    int percent;
    switch (stage) {
    case LIBRAW_PROGRESS_LOAD_RAW:
        percent = iteration == 0 ? 2 : 4;
        break;
    case LIBRAW_PROGRESS_SCALE_COLORS:
        percent = 8;
        break;
    case LIBRAW_PROGRESS_INTERPOLATE:
        percent = 8 + (expected > 0 ? 64 * iteration / expected : 0);
        break;
    case LIBRAW_PROGRESS_CONVERT_RGB:
        percent = iteration == 0 ? 72 : 96;
        break;
    default:
        return 0;
    }
    return progress->Report(percent) ? 0 : 1;
}

// The decoder's RGB picture into a new DIB sized as the picture.
HRESULT ImageToDib(const libraw_processed_image_t& image, HGLOBAL* out)
{
    if (image.type != LIBRAW_IMAGE_BITMAP || image.bits != 8 || image.colors != 3)
        return KitErrorHandlerResult(KIT_ERROR_IMAGE_TYPE);
    const LONG width = image.width, height = image.height;
    BITMAPINFOHEADER* header = nullptr;
    HGLOBAL dib = NewLockedDib(width, height, 24, 0, 2835, &header); // 72 dpi
    if (!dib)
        return E_OUTOFMEMORY;
    BYTE* pixels = reinterpret_cast<BYTE*>(header + 1);
    const size_t stride = (size_t(width) * 24 + 31) / 32 * 4;
    for (LONG y = 0; y < height; ++y) {
        const BYTE* s = image.data + size_t(y) * size_t(width) * 3;
        BYTE* d = pixels + size_t(height - 1 - y) * stride;
        for (LONG x = 0; x < width; ++x) {
            d[3 * x] = s[3 * x + 2];
            d[3 * x + 1] = s[3 * x + 1];
            d[3 * x + 2] = s[3 * x];
        }
    }
    GlobalUnlock(dib);
    *out = dib;
    return S_OK;
}

// Lowers a normal-priority thread for a long decode when the settings ask, and puts it back.
class DecodePriority {
public:
    DecodePriority()
    {
        if (ReadSettingDword(kRawSection, "LowThreadPriority", 0) != 0
            && GetThreadPriority(GetCurrentThread()) == THREAD_PRIORITY_NORMAL)
            m_lowered = SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    }
    ~DecodePriority()
    {
        if (m_lowered)
            SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    }
    DecodePriority(const DecodePriority&) = delete;
    DecodePriority& operator=(const DecodePriority&) = delete;

private:
    BOOL m_lowered = FALSE;
};

// The Canon white-balance kinds the decoder keeps coefficients for, as it names them.
struct WhiteBalanceRow {
    WORD lightSource;
    int decoderIndex;
};
constexpr WhiteBalanceRow kWhiteBalanceRows[] = {
    { 1, LIBRAW_WBI_Daylight },
    { 2, LIBRAW_WBI_Cloudy },
    { 3, LIBRAW_WBI_Tungsten },
    { 4, LIBRAW_WBI_Fluorescent },
    { 5, LIBRAW_WBI_Flash },
    { 6, LIBRAW_WBI_Custom },
    { 7, LIBRAW_WBI_BW },
    { 8, LIBRAW_WBI_Shade },
    { 10, LIBRAW_WBI_PC_Set1 },
    { 11, LIBRAW_WBI_PC_Set2 },
    { 12, LIBRAW_WBI_PC_Set3 },
    { 14, LIBRAW_WBI_FluorescentHigh },
    { 15, LIBRAW_WBI_Custom1 },
    { 16, LIBRAW_WBI_Custom2 },
};

// Multipliers for a colour temperature from the file's own table of temperatures, between
// the two nearest rows; false when the file has none.
bool KelvinMultipliers(const libraw_colordata_t& color, double kelvin, float mul[4])
{
    int below = -1, above = -1;
    for (int i = 0; i < 64; ++i) {
        const float t = color.WBCT_Coeffs[i][0];
        if (t <= 0 || color.WBCT_Coeffs[i][1] <= 0 || color.WBCT_Coeffs[i][3] <= 0)
            continue;
        if (t <= kelvin && (below < 0 || t > color.WBCT_Coeffs[below][0]))
            below = i;
        if (t >= kelvin && (above < 0 || t < color.WBCT_Coeffs[above][0]))
            above = i;
    }
    if (below < 0)
        below = above;
    if (above < 0)
        above = below;
    if (below < 0)
        return false;
    const float* a = color.WBCT_Coeffs[below];
    const float* b = color.WBCT_Coeffs[above];
    const double span = b[0] - a[0];
    const double f = span > 0 ? (kelvin - a[0]) / span : 0.0;
    for (int c = 0; c < 4; ++c)
        mul[c] = static_cast<float>(a[c + 1] + (b[c + 1] - a[c + 1]) * f);
    if (mul[3] <= 0)
        mul[3] = mul[1];
    return true;
}

// The development settings of a Canon picture, as far as the decoder has them: linear tone
// (gamma 1), the false colour filter (median passes over the colour differences), the white
// balance (as shot, automatic, the camera's presets and colour temperatures where the file
// holds their coefficients), the digital gain (exposure shift, a tenth of a stop a step) and
// the colour space. Photo effect, contrast, colour depth, enhancement, edges, the tone
// curves, the colour matrix, the false resolution filter, hue, the white point position and
// the custom white-balance block have no counterpart in the decoder: they stay in the record
// and change nothing here.
void ApplyCrwSettings(LibRaw& raw, const CrwDevelopSettings& s)
{
    libraw_output_params_t& p = raw.imgdata.params;
    const DWORD mask = s.m_dwApplyMask;
    if ((mask & kCrwApplyLinear) && s.m_wLinear == 1) {
        p.gamm[0] = 1.0;
        p.gamm[1] = 1.0;
    }
    if (mask & kCrwApplyFalseColorFilter)
        p.med_passes = s.m_wFalseColorFilter == 1 ? 1 : 0;
    if (mask & kCrwApplyWhiteBalance) {
        float mul[4] = {};
        bool found = false;
        if (s.m_wLightSource == 255) {
            p.use_camera_wb = 1;
        } else if (s.m_wLightSource == 0) {
            p.use_auto_wb = 1;
        } else if (s.m_wLightSource == 9) {
            found = KelvinMultipliers(raw.imgdata.color, s.m_dwColorTemperature, mul);
        } else {
            for (const WhiteBalanceRow& row : kWhiteBalanceRows) {
                const int* c = raw.imgdata.color.WB_Coeffs[row.decoderIndex];
                if (row.lightSource == s.m_wLightSource && c[0] > 0 && c[1] > 0 && c[2] > 0) {
                    for (int i = 0; i < 4; ++i)
                        mul[i] = static_cast<float>(c[i] > 0 ? c[i] : c[1]);
                    found = true;
                }
            }
        }
        if (found) {
            p.use_camera_wb = 0;
            p.use_auto_wb = 0;
            for (int i = 0; i < 4; ++i)
                p.user_mul[i] = mul[i];
        }
    }
    if ((mask & kCrwApplyDigitalGain) && s.m_nDigitalGain != 0) {
        const int gain = std::clamp<int>(s.m_nDigitalGain, -20, 20);
        p.exp_correc = 1;
        p.exp_shift = static_cast<float>(std::pow(2.0, gain / 10.0));
        p.exp_preser = 0;
    }
    if (mask & kCrwApplyColorSpace) {
        if (s.m_wColorSpace == 1)
            p.output_color = 1; // sRGB
        else if (s.m_wColorSpace == 2)
            p.output_color = 2; // Adobe RGB
    }
}

HRESULT Decode(LPCTSTR path, HGLOBAL* out, RawProgressFunc function, void* data, LPCSTR maker,
    bool halfSize, const CrwDevelopSettings* settings = nullptr)
{
    std::unique_ptr<LibRaw_abstract_datastream> stream; // outlives the decoder
    Decoder raw = MakeDecoder();
    if (!raw)
        return RawError(LIBRAW_UNSPECIFIED_ERROR);
    SetDefaults(*raw);
    std::vector<std::string> words;
    if (halfSize) {
        words = { "-h" };
    } else {
        words = SplitOptions(ReadSettingString(kRawSection, "CommandLineOptions", "-q 3"));
        if (words.size() > kMaxOptionWords)
            return E_INVALIDARG;
    }
    if (!ApplyOptions(*raw, words))
        return E_INVALIDARG;
    Progress progress = { function, data };
    raw->set_progress_handler(OnDecoderProgress, &progress);
    DecodePriority priority;
    int rc = OpenRaw(*raw, path, stream);
    if (rc == LIBRAW_SUCCESS && !SameMaker(*raw, maker))
        return KitErrorHandlerResult(KIT_ERROR_FILE_FORMAT);
    if (rc == LIBRAW_SUCCESS && settings)
        ApplyCrwSettings(*raw, *settings);
    if (rc == LIBRAW_SUCCESS && !progress.Report(2))
        rc = LIBRAW_CANCELLED_BY_CALLBACK;
    if (rc == LIBRAW_SUCCESS)
        rc = libraw_unpack(&raw->imgdata);
    if (rc == LIBRAW_SUCCESS)
        rc = libraw_dcraw_process(&raw->imgdata);
    ProcessedImage image;
    if (rc == LIBRAW_SUCCESS)
        image.reset(raw->dcraw_make_mem_image(&rc));
    if (rc != LIBRAW_SUCCESS || !image)
        return RawError(progress.cancelled ? LIBRAW_CANCELLED_BY_CALLBACK : rc);
    HRESULT hr = ImageToDib(*image, out);
    if (SUCCEEDED(hr) && !progress.Report(99)) {
        GlobalFree(*out);
        *out = nullptr;
        hr = RawError(LIBRAW_CANCELLED_BY_CALLBACK);
    }
    return hr;
}

// The embedded JPEG preview loaded into a bitmap by the kit.
HRESULT LoadPreviewBitmap(LPCTSTR path, KitBitmap* bitmap)
{
    std::unique_ptr<LibRaw_abstract_datastream> stream; // outlives the decoder
    Decoder raw = MakeDecoder();
    if (!raw)
        return RawError(LIBRAW_UNSPECIFIED_ERROR);
    SetDefaults(*raw);
    int rc = OpenRaw(*raw, path, stream);
    if (rc == LIBRAW_SUCCESS)
        rc = libraw_unpack_thumb(&raw->imgdata);
    if (rc != LIBRAW_SUCCESS)
        return RawError(rc);
    const libraw_thumbnail_t& thumb = raw->imgdata.thumbnail;
    if (thumb.tformat != LIBRAW_THUMBNAIL_JPEG || !thumb.thumb || thumb.tlength < 4)
        return RawError(LIBRAW_UNSUPPORTED_THUMBNAIL);
    std::vector<BYTE> jpeg(thumb.thumb, thumb.thumb + thumb.tlength);
    jpeg[0] = 0xFF; // some cameras store the marker's first byte damaged
    rc = KitLoadMemory(jpeg.data(), jpeg.size(), bitmap, 24, KIT_ORDER_BGR,
        KIT_LOAD_ALLOCATE | KIT_LOAD_STORE, nullptr, nullptr, nullptr, nullptr);
    return rc == KIT_SUCCESS ? S_OK : KitErrorHandlerResult(rc);
}

} // namespace

BOOL IsSrfFile(LPCTSTR path)
{
    return HasExtension(path, ".srf");
}

BOOL IsCr2File(LPCTSTR path)
{
    return HasExtension(path, ".cr2");
}

BOOL IsRafFile(LPCTSTR path)
{
    return HasExtension(path, ".raf");
}

HRESULT IdentifyRawFile(LPCTSTR path, CImageFileInfo* info, DWORD format, LPCSTR maker)
{
    if (!info)
        return E_INVALIDARG;
    std::memset(static_cast<void*>(info), 0, sizeof(*info));
    if (!path || !*path || !maker)
        return E_INVALIDARG;
    std::unique_ptr<LibRaw_abstract_datastream> stream; // outlives the decoder
    Decoder raw = MakeDecoder();
    if (!raw)
        return RawError(LIBRAW_UNSPECIFIED_ERROR);
    SetDefaults(*raw);
    int rc = OpenRaw(*raw, path, stream);
    if (rc != LIBRAW_SUCCESS)
        return RawError(rc);
    if (!SameMaker(*raw, maker))
        return KitErrorHandlerResult(KIT_ERROR_FILE_FORMAT);
    // The size a full load gives: the camera's turn, non-square pixels and 45-degree sensors
    // already applied, so the record and the loaded picture agree.
    rc = libraw_adjust_sizes_info_only(&raw->imgdata);
    if (rc != LIBRAW_SUCCESS)
        return RawError(rc);
    const DWORD width = raw->imgdata.sizes.iwidth;
    const DWORD height = raw->imgdata.sizes.iheight;
    if (!KitIsSizeAllowed(width, height, 24))
        return KitErrorHandlerResult(KIT_ERROR_INV_RANGE);
    FillOwnReaderInfo(
        info, format, width, height, 24, 72, 72, OwnReaderImageSize(24, width, height, FALSE));
    return S_OK;
}

BOOL ExtractRawPreviewDib(LPCTSTR path, HGLOBAL* out)
{
    if (!out)
        return FALSE;
    *out = nullptr;
    if (!path || !*path)
        return FALSE;
    KitScopedBitmap bitmap;
    if (FAILED(LoadPreviewBitmap(path, &bitmap)))
        return FALSE;
    *out = KitConvertToDIB(&bitmap);
    return *out != nullptr;
}

HRESULT LoadRawFileDib(LPCTSTR path, HGLOBAL* out, CImageFileInfo* info, RawProgressFunc progress,
    void* progressData, DWORD format, LPCSTR maker, BOOL thumbnail,
    const CrwDevelopSettings* settings)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (!path || !*path || !maker)
        return E_INVALIDARG;
    if (thumbnail && ExtractRawPreviewDib(path, out))
        return S_OK;
    if (!info || !info->filled) {
        CImageFileInfo own;
        const HRESULT hr = IdentifyRawFile(path, &own, format, maker);
        if (FAILED(hr))
            return hr;
    }
    return Decode(path, out, progress, progressData, maker, thumbnail != FALSE,
        thumbnail ? nullptr : settings);
}

HRESULT GetSrfFileInfo(LPCTSTR path, CImageFileInfo* info)
{
    return IdentifyRawFile(path, info, kFormatSrf, kRawMakerSony);
}

HRESULT GetCr2FileInfo(LPCTSTR path, CImageFileInfo* info)
{
    return IdentifyRawFile(path, info, kFormatCr2, kRawMakerCanon);
}

HRESULT GetRafFileInfo(LPCTSTR path, CImageFileInfo* info)
{
    return IdentifyRawFile(path, info, kFormatRaf, kRawMakerFuji);
}

HRESULT GetCrwFileInfoWithDecoder(LPCTSTR path, CImageFileInfo* info)
{
    return IdentifyRawFile(path, info, kFormatCrw, kRawMakerCanon);
}

HRESULT GetNikonFileInfoWithDecoder(LPCTSTR path, CImageFileInfo* info)
{
    return IdentifyRawFile(path, info, kFormatNef, kRawMakerNikon);
}

HRESULT LoadSrfFile(LPCTSTR path, HGLOBAL* out, CImageFileInfo* info, RawProgressFunc progress,
    void* progressData, CBaseItem*)
{
    return LoadRawFileDib(
        path, out, info, progress, progressData, kFormatSrf, kRawMakerSony, FALSE);
}

HRESULT LoadCr2File(LPCTSTR path, HGLOBAL* out, CImageFileInfo* info, RawProgressFunc progress,
    void* progressData, CBaseItem*)
{
    return LoadRawFileDib(
        path, out, info, progress, progressData, kFormatCr2, kRawMakerCanon, FALSE);
}

HRESULT LoadRafFile(LPCTSTR path, HGLOBAL* out, CImageFileInfo* info, RawProgressFunc progress,
    void* progressData, CBaseItem*)
{
    return LoadRawFileDib(
        path, out, info, progress, progressData, kFormatRaf, kRawMakerFuji, FALSE);
}

HRESULT LoadCrwFileWithDecoder(LPCTSTR path, HGLOBAL* out, CImageFileInfo* info,
    RawProgressFunc progress, void* progressData, CBaseItem* item)
{
    // The item's own settings, else a copy of the global defaults (the options may change
    // them while the picture develops).
    std::unique_ptr<CrwDevelopSettings> settings;
    if (item) {
        std::lock_guard<std::recursive_mutex> guard(item->m_lock); // see TakeCrwPage
        if (item->m_pCrw)
            settings = std::make_unique<CrwDevelopSettings>(*item->m_pCrw);
    }
    if (!settings && g_CanonLoadParam)
        settings = std::make_unique<CrwDevelopSettings>(*g_CanonLoadParam);
    return LoadRawFileDib(
        path, out, info, progress, progressData, kFormatCrw, kRawMakerCanon, FALSE, settings.get());
}

HRESULT LoadNikonFileWithDecoder(LPCTSTR path, HGLOBAL* out, CImageFileInfo* info,
    RawProgressFunc progress, void* progressData, CBaseItem*)
{
    return LoadRawFileDib(
        path, out, info, progress, progressData, kFormatNef, kRawMakerNikon, FALSE);
}

HRESULT LoadSrfThumbnail(LPCTSTR path, HGLOBAL* out, RawProgressFunc progress, void* data)
{
    return LoadRawFileDib(path, out, nullptr, progress, data, kFormatSrf, kRawMakerSony, TRUE);
}

HRESULT LoadCr2Thumbnail(LPCTSTR path, HGLOBAL* out, RawProgressFunc progress, void* data)
{
    return LoadRawFileDib(path, out, nullptr, progress, data, kFormatCr2, kRawMakerCanon, TRUE);
}

HRESULT LoadCrwThumbnailWithDecoder(
    LPCTSTR path, HGLOBAL* out, RawProgressFunc progress, void* data)
{
    return LoadRawFileDib(path, out, nullptr, progress, data, kFormatCrw, kRawMakerCanon, TRUE);
}

HRESULT LoadNikonThumbnailWithDecoder(
    LPCTSTR path, HGLOBAL* out, RawProgressFunc progress, void* data)
{
    return LoadRawFileDib(path, out, nullptr, progress, data, kFormatNef, kRawMakerNikon, TRUE);
}

HRESULT LoadRafPreview(LPCTSTR path, KitBitmap* bitmap, RawProgressFunc, void*)
{
    if (!path || !*path || !bitmap)
        return E_INVALIDARG;
    return LoadPreviewBitmap(path, bitmap);
}
