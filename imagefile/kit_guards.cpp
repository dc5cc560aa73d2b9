// imagefile/kit_guards.cpp
//
// Guards, the raw fax cache, the FlashPix lock and the error texts. The raw fax cache has one
// lock for its two maps; the FlashPix lock serialises every kit call on FlashPix codes. The
// two are never held together.
#include "imagefile/kit_guards.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

thread_local int t_kitPage = 0;

template <typename Call> int Guard(Call call)
{
    try {
        return call();
    } catch (...) {
        return kResultException;
    }
}

std::string LowerPath(LPCTSTR path)
{
    CString lower(path);
    lower.MakeLower();
    return lower.StdString();
}

// Lock order: raw fax lock alone; FlashPix lock alone.
struct RawFaxCache {
    std::mutex lock;
    std::map<std::string, RawFaxParams> byPath;
    std::map<std::thread::id, std::string> currentPath;
};

RawFaxCache& TheRawFaxCache()
{
    static RawFaxCache cache;
    return cache;
}

std::recursive_mutex& TheFlashPixLock()
{
    static std::recursive_mutex lock;
    return lock;
}

struct ErrorText {
    int code;
    const char* text;
};

const ErrorText kErrorTexts[] = {
    { 2, "Success/abort" },
    { 1, "Success" },
    { 0, "Failure" },
    { -1, "Not enough memory" },
    { -2, "Invalid bitmap handle" },
    { -3, "Low memory" },
    { -4, "Error seeking file" },
    { -5, "Error writing file" },
    { -6, "File not present" },
    { -7, "Error reading file" },
    { -8, "Invalid filename specified" },
    { -9, "Invalid file format" },
    { -10, "File not found" },
    { -11, "Invalid width/height" },
    { -12, "Image format recognized but sub-type not supported" },
    { -13, "Invalid parmameter passed" },
    { -14, "Not able to open file" },
    { -15, "Unknown compression format" },
    { -16, "Feature not supported" },
    { -17, "VGA card only supports 256 colors" },
    { -18, "Printer error" },
    { -19, "Data CRC check error" },
    { -21, "Invalid QFactor specified" },
    { -22, "TARGA not installed" },
    { -23, "Invalid compression format" },
    { -24, "X origin specified invalid" },
    { -25, "Y origin specified invalid" },
    { -26, "Invalid video mode" },
    { -27, "Invalid bits per pixel" },
    { -28, "Invalid window size" },
    { -29, "Escape key pressed" },
    { -63, "Fixed palette data not found" },
    { -64, "Font data not loaded" },
    { -65, "Stamp not found" },
    { -70, "Invalid Group3 code" },
    { -71, "Group3 code end of file" },
    { -72, "Group3 code end of line" },
    { -73, "Premature EOF at scanline" },
    { -74, "Premature end-of-line code" },
    { -75, "Uncomp EOF" },
    { -76, "ACT Incomp" },
    { -77, "Bad decode state" },
    { -78, "Bad version number" },
    { -79, "Source manager not found" },
    { -80, "Failure due to unknown causes" },
    { -81, "Not enough memory to perform operation" },
    { -82, "No Data Source" },
    { -83, "DS is connected to max possible apps" },
    { -84, "DS or DSM reported error" },
    { -85, "Unknown capability" },
    { -86, "Unrecognized MSG DG DAT combination" },
    { -87, "Data parameter out of range" },
    { -88, "DG DAT MSG out of expected sequence" },
    { -89, "Unknown destination App/Src in DSM_Entry" },
    { -90, "Operation was cancelled" },
    { -91, "PanWindow was not created" },
    { -100, "User has aborted operation" },
    { -140, "Bad TIFF tag" },
    { -141, "Stamp size is too big or invalid bits per pixel" },
    { -142, "Stamp is present but data is corrupted" },
    { -144, "Image is empty" },
    { -145, "The image has not changed" },
    { -149, "An unspecified exception occured" },
    { -150, "Common dialog was canceled by user" },
    { -151, "An error occured during creation of the common dialog" },
    { -288, "Error reading from the registry" },
    { -289, "The wave format is not supported" },
    { -290, "The buffer size is too small" },
    { -291, "Error converting the wave format" },
    { -293, "Error connecting to capture device" },
    { -294, "Error disconnecting capture device" },
    { -295, "Not enough disk space" },
    { -296, "Error setting capture overlay" },
    { -297, "Error setting capture preview" },
    { -298, "Error copying to clipboard" },
    { -299, "Error with capture window" },
    { -300, "Operation invalid during capture" },
    { -301, "No streams to play" },
    { -302, "Error creating streams" },
    { -303, "Error deleting frames" },
    { -310, "Page not found" },
    { -311, "You cannot delete a page from a file containing only one page" },
    { -312, "There is no hotkey" },
    { -313, "Error creating the hotkey window" },
};

// One unsigned value of a single-valued tag of type byte, short or long (signed or not).
bool ReadSingleTagValue(LPCTSTR path, WORD tag, const KitLoadOptions& options, DWORD* value)
{
    WORD type = 0;
    DWORD count = 0;
    BYTE buffer[8] = {};
    const int length = KitReadTag(path, tag, &type, &count, buffer, sizeof(buffer), &options);
    if (length <= 0 || count != 1)
        return false;
    switch (type) {
    case 1: // BYTE
    case 6: // SBYTE
        *value = buffer[0];
        return true;
    case 3: // SHORT
    case 8: { // SSHORT
        WORD v;
        std::memcpy(&v, buffer, sizeof(v));
        *value = v;
        return true;
    }
    case 4: // LONG
    case 9: { // SLONG
        DWORD v;
        std::memcpy(&v, buffer, sizeof(v));
        *value = v;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

int GetKitPage()
{
    return t_kitPage;
}

void SetKitPage(int page)
{
    t_kitPage = page;
}

KitLoadOptions CurrentKitLoadOptions()
{
    KitLoadOptions options = {};
    options.Page = t_kitPage;
    return options;
}

int GuardedLoadFile(LPCTSTR path, KitBitmap* bitmap, int bits, int order, DWORD flags,
    KitLoadCallback callback, void* callbackData, const KitLoadOptions* options)
{
    const KitLoadOptions current = CurrentKitLoadOptions();
    return Guard([&] {
        return KitLoadFile(path, bitmap, bits, order, flags, callback, callbackData,
            options ? options : &current, nullptr);
    });
}

int GuardedLoadFilePlain(LPCTSTR path, KitBitmap* bitmap, int bits, int order)
{
    SetRawFaxLoadPath(path);
    const KitLoadOptions current = CurrentKitLoadOptions();
    const int result = Guard([&] {
        return KitLoadFile(path, bitmap, bits, order, KIT_LOAD_ALLOCATE | KIT_LOAD_STORE, nullptr,
            nullptr, &current, nullptr);
    });
    SetRawFaxLoadPath(nullptr);
    return result;
}

int GuardedLoadMemory(const BYTE* buffer, KitBitmap* bitmap, int bits, int order, DWORD flags,
    KitLoadCallback callback, void* callbackData, size_t length)
{
    const KitLoadOptions current = CurrentKitLoadOptions();
    return Guard([&] {
        return KitLoadMemory(
            buffer, length, bitmap, bits, order, flags, callback, callbackData, &current, nullptr);
    });
}

int GuardedLoadFileAtOffset(HANDLE file, LONGLONG offset, DWORD length, KitBitmap* bitmap, int bits,
    int order, DWORD flags, KitLoadCallback callback, void* callbackData)
{
    const KitLoadOptions current = CurrentKitLoadOptions();
    return Guard([&] {
        return KitLoadFileOffset(file, offset, length, bitmap, bits, order, flags, callback,
            callbackData, &current, nullptr);
    });
}

HRESULT RememberRawFaxParams(LPCTSTR path, DWORD format, const KitBitmap* bitmap)
{
    if (!path || !*path || !bitmap)
        return static_cast<HRESULT>(0x80070057);
    RawFaxCache& cache = TheRawFaxCache();
    std::lock_guard guard(cache.lock);
    const std::string key = LowerPath(path);
    if (format >= 66 && format <= 68) {
        RawFaxParams params = { { format, static_cast<DWORD>(bitmap->Width),
            static_cast<DWORD>(bitmap->Height), 1, static_cast<DWORD>(bitmap->XResolution),
            static_cast<DWORD>(bitmap->YResolution), 0, 1 } };
        cache.byPath[key] = params;
    } else {
        cache.byPath.erase(key);
    }
    return 0;
}

HRESULT RenameRawFaxParams(LPCTSTR oldPath, LPCTSTR newPath)
{
    if (!oldPath || !*oldPath || !newPath || !*newPath)
        return static_cast<HRESULT>(0x80070057);
    const std::string from = LowerPath(oldPath);
    const std::string to = LowerPath(newPath);
    if (from == to)
        return 1;
    RawFaxCache& cache = TheRawFaxCache();
    std::lock_guard guard(cache.lock);
    cache.byPath.erase(to);
    auto found = cache.byPath.find(from);
    if (found != cache.byPath.end()) {
        cache.byPath[to] = found->second;
        cache.byPath.erase(found);
    }
    return 0;
}

HRESULT SetRawFaxLoadPath(LPCTSTR path)
{
    RawFaxCache& cache = TheRawFaxCache();
    std::lock_guard guard(cache.lock);
    if (path)
        cache.currentPath[std::this_thread::get_id()] = LowerPath(path);
    else
        cache.currentPath.erase(std::this_thread::get_id());
    return 0;
}

int SupplyRawFaxParams(void* kitArgument, RawFaxParams* out)
{
    RawFaxCache& cache = TheRawFaxCache();
    std::lock_guard guard(cache.lock);
    auto current = cache.currentPath.find(std::this_thread::get_id());
    if (current == cache.currentPath.end() || !out)
        return 1;
    auto found = cache.byPath.find(current->second);
    if (found != cache.byPath.end())
        *out = found->second;
    return 1;
}

BOOL IsFlashPixCode(DWORD code)
{
    return code >= 80 && code <= 83;
}

int EnterFlashPixLock(DWORD code)
{
    if (!IsFlashPixCode(code))
        return 0;
    TheFlashPixLock().lock();
    return 1;
}

int LeaveFlashPixLock(DWORD code)
{
    if (!IsFlashPixCode(code))
        return 0;
    TheFlashPixLock().unlock();
    return 1;
}

BOOL HasExtension(LPCTSTR path, LPCTSTR extension)
{
    if (!path || !*path || !extension)
        return FALSE;
    // The extension starts at the last dot of the last path element.
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const char* dot = std::strrchr(name, '.');
    if (!dot)
        return FALSE;
    return CString(dot).CompareNoCase(extension) == 0;
}

BOOL IsFpxFile(LPCTSTR path)
{
    return HasExtension(path, ".fpx");
}

int GetKitErrorText(int code, CString& text)
{
    for (const ErrorText& entry : kErrorTexts) {
        if (entry.code == code) {
            text = entry.text;
            return 1;
        }
    }
    if (code <= -30 && code >= -62) {
        text = "Internal error";
        return 1;
    }
    if (code <= -101 && code >= -134) {
        text = "FlashPix error";
        return 1;
    }
    text = "Unknown error";
    return 0;
}

BOOL NeedsOwnTiffReader(LPCTSTR path, DWORD format, DWORD bits)
{
    if ((format != 3 && format != 96) || bits != 16 || !path)
        return FALSE;
    const KitLoadOptions options = CurrentKitLoadOptions();
    DWORD samples = 0;
    if (!ReadSingleTagValue(path, 277, options, &samples) || (samples != 1 && samples != 2))
        return FALSE;
    DWORD photometric = 0;
    if (!ReadSingleTagValue(path, 262, options, &photometric))
        return FALSE;
    return photometric == 0 || photometric == 1;
}

BOOL NeedsOwnTiffReaderPage(LPCTSTR path, DWORD format, DWORD bits, int page)
{
    KitPageScope scope(page == 0 ? 1 : page);
    return NeedsOwnTiffReader(path, format, bits);
}
