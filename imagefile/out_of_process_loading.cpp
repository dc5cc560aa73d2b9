// imagefile/out_of_process_loading.cpp
//
// The client side of an out-of-process load: the request written into a named block, the
// loader run and waited for (at most kFileLoaderTimeout, then killed), the reply's DIB taken
// into the caller's bitmap, and the list of files that may load in-process.
#include "imagefile/out_of_process_loading.h"

#include "core/compound_file.h"
#include "imagefile/kit_guards.h"
#include "imagefile/kit_page.h"
#include "imagefile/loader_request.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

struct FileStamp {
    FILETIME written;
    DWORD sizeLow;
};

std::mutex g_listLock;
std::map<std::string, FileStamp>& LoadList()
{
    static std::map<std::string, FileStamp> list;
    return list;
}

bool ReadStamp(LPCTSTR path, FileStamp* stamp)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesEx(path, GetFileExInfoStandard, &data))
        return false;
    stamp->written = data.ftLastWriteTime;
    stamp->sizeLow = data.nFileSizeLow;
    return true;
}

// The loader program of the module that holds this code.
std::string LoaderBesideThisModule()
{
    // A helper: beside the module when built, in libexec/glimmora/ when installed.
    return glimmora::InstallLayoutOfAddress(reinterpret_cast<const void*>(&LoadAwdOutOfProcess))
               .helpers
        + "/KdFLoad.exe";
}

class MappingHandle {
public:
    explicit MappingHandle(HANDLE handle)
        : m_handle(handle)
    {
    }
    ~MappingHandle()
    {
        if (m_handle)
            CloseHandle(m_handle);
    }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// Runs the loader on the named block; its exit code, or a failure code of ours when it could
// not start or was killed.
bool RunLoader(LPCTSTR loader, DWORD id, DWORD timeout, int* exitCode)
{
    char argument[32];
    std::snprintf(argument, sizeof argument, "/mapid:%08lX", static_cast<unsigned long>(id));
    PROCESS_INFORMATION process {};
    if (!glimmora::CreateProcessArgv({ loader, argument }, &process))
        return false;
    bool ended = WaitForSingleObject(process.hProcess, timeout) == WAIT_OBJECT_0;
    if (!ended) {
        // A loader that hangs inside the decoder is ended, so that the caller goes on.
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD code = 1;
    if (ended && !GetExitCodeProcess(process.hProcess, &code))
        ended = false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    *exitCode = LoaderExitCode(code);
    return ended;
}

// The hexadecimal digits that end just before the name's first '.' (or at its end).
bool HexBeforeDot(const char* name, DWORD* value)
{
    const char* dot = std::strchr(name, '.');
    const char* end = dot ? dot : name + std::strlen(name);
    const char* start = end;
    while (start > name && std::isxdigit(static_cast<unsigned char>(start[-1])))
        --start;
    if (start == end || end - start > 8)
        return false;
    *value = DWORD(std::strtoul(std::string(start, end).c_str(), nullptr, 16));
    return true;
}

// Releases a storage object when it goes.
struct Held {
    IUnknown* object = nullptr;
    ~Held() { ReleaseStorageObject(object); }
};

} // namespace

int MapAwdDisplayPage(LPCTSTR path, int page)
{
    if (page == 0)
        page = 1;
    if (!path || !*path || page < 0)
        return page;
    Held root, persistent, global, order, documents;
    IStorage* file = OpenStorageFileEx(path, STG_MODE_READONLY | STG_MODE_DENYWRITE);
    root.object = file;
    IStorage* info
        = file ? OpenSubStorageEx(file, "Persistent Information", STG_MODE_READONLY) : nullptr;
    persistent.object = info;
    IStorage* globals
        = info ? OpenSubStorageEx(info, "Global Information", STG_MODE_READONLY) : nullptr;
    global.object = globals;
    IStream* stream
        = globals ? OpenStorageStreamEx(globals, "Display Order", STG_MODE_READONLY) : nullptr;
    order.object = stream;
    if (!stream)
        return page;
    const DWORD length = GetStreamLength(stream);
    if (length == DWORD(-1) || length < 3 || length > (1u << 20))
        return page;
    std::string names(length, '\0');
    if (ReadStorageStream(stream, names.data(), length) != length || names[length - 1] != 0
        || names[length - 2] != 0)
        return page;
    // The zero-terminated name at the display position.
    size_t at = 0;
    for (int i = 1; i < page && at < length; ++i)
        at += std::strlen(names.c_str() + at) + 1;
    if (at >= length || names[at] == 0)
        return page;
    DWORD wanted = 0;
    if (!HexBeforeDot(names.c_str() + at, &wanted))
        return page;

    IStorage* docs = OpenSubStorageEx(file, "Documents", STG_MODE_READONLY);
    documents.object = docs;
    ElementEnum e;
    if (!docs || !BeginEnumElements(docs, &e))
        return page;
    int smaller = 0;
    bool equal = false;
    bool complete = true;
    while (NextStorageElement(&e)) {
        if (e.isStream)
            continue;
        DWORD number = 0;
        if (!HexBeforeDot(e.name, &number)) {
            complete = false;
            break;
        }
        smaller += number < wanted;
        equal = equal || number == wanted;
    }
    EndEnumElements(&e);
    return complete && equal ? smaller + 1 : page;
}

BOOL InProcessLoadList::Contains(LPCTSTR path)
{
    if (!path)
        return FALSE;
    FileStamp now {};
    if (!ReadStamp(path, &now))
        return FALSE;
    std::lock_guard<std::mutex> lock(g_listLock);
    const auto found = LoadList().find(path);
    return found != LoadList().end() && CompareFileTime(&found->second.written, &now.written) == 0
        && found->second.sizeLow == now.sizeLow;
}

void InProcessLoadList::Add(LPCTSTR path)
{
    FileStamp stamp {};
    if (!path || !ReadStamp(path, &stamp))
        return;
    std::lock_guard<std::mutex> lock(g_listLock);
    LoadList()[path] = stamp;
}

void InProcessLoadList::Clear()
{
    std::lock_guard<std::mutex> lock(g_listLock);
    LoadList().clear();
}

int LoadThroughFileLoader(
    LPCTSTR loader, LPCTSTR path, KitBitmap* bitmap, DWORD timeout, int* loaderExit)
{
    if (loaderExit)
        *loaderExit = kLoaderDone;
    if (!path || !*path || !bitmap || std::strlen(path) >= kLoaderPathSize)
        return KIT_ERROR_INV_PARAMETER;
    // The display page becomes the file's own page for the rest of the call.
    const int shown = GetKitPage() > 0 ? GetKitPage() : 1;
    const int page = MapAwdDisplayPage(path, shown);
    KitPageScope pageScope(page);
    if (InProcessLoadList::Contains(path))
        return GuardedLoadFilePlain(path, bitmap, bitmap->BitsPerPixel, bitmap->Order);

    // Room for a one-bit picture of the bitmap's size, and the header's slack.
    const ULONGLONG blockSize = ULONGLONG((ULONGLONG(bitmap->Width) + 31) / 32 * 4)
            * ULONGLONG(bitmap->Height > 0 ? bitmap->Height : 0)
        + 10232;
    if (blockSize > 0xFFFFFFFFull)
        return -1;
    const DWORD id = GetCurrentThreadId();
    const std::string name = LoaderMappingName(id);
    MappingHandle block(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr,
        PAGE_READWRITE | SEC_COMMIT, 0, DWORD(blockSize), name.c_str()));
    // A block of that name left by someone else could be smaller than this request says.
    if (!block.Get() || GetLastError() == ERROR_ALREADY_EXISTS)
        return -1;
    auto* request
        = static_cast<BYTE*>(MapViewOfFile(block.Get(), FILE_MAP_WRITE, 0, 0, kLoaderHeaderSize));
    if (!request)
        return -1;
    std::memset(request, 0, kLoaderHeaderSize);
    SetLoaderField(request, kLoaderHeaderSizeAt, kLoaderHeaderSize);
    SetLoaderField(request, kLoaderBlockSizeAt, DWORD(blockSize));
    SetLoaderField(request, kLoaderIdAt, id);
    SetLoaderText(request, kLoaderPathAt, kLoaderPathSize, path);
    SetLoaderField(request, kLoaderPageAt, DWORD(page));
    SetLoaderField(request, kLoaderFlagsAt, kLoaderPreloadFilters | kLoaderIgnoreFilters);
    SetLoaderField(request, kLoaderPreloadCount1At, 1);
    SetLoaderText(request, kLoaderPreloadListAt, kLoaderListSize, "AWD");
    SetLoaderText(request, kLoaderIgnoreListAt, kLoaderListSize,
        "AVI,BMP,CAL,CMP,DIC,EPS,FAX,FPX,GIF,ICA,IMG,LMA,LMB,MAC,MSP,PCD,PCT,PCX,PNG,PSD,RAS,TGA,"
        "TIF,WFX,WMF,WPG");
    FlushViewOfFile(request, kLoaderHeaderSize);
    UnmapViewOfFile(request);

    int exitCode = 0;
    const bool ran = RunLoader(loader, id, timeout, &exitCode);
    if (loaderExit)
        *loaderExit = exitCode;
    if (!ran || exitCode != kLoaderDone)
        return 0;

    const auto* reply
        = static_cast<const BYTE*>(MapViewOfFile(block.Get(), FILE_MAP_READ, 0, 0, 0));
    if (!reply)
        return -1;
    BYTE header[kLoaderHeaderSize];
    std::memcpy(header, reply, sizeof header);
    // The reply comes from another process: its lengths are checked against the block.
    const DWORD dibAt = GetLoaderField(header, kLoaderHeaderSizeAt);
    const DWORD dibLength = GetLoaderField(header, kLoaderDibLengthAt);
    if (dibAt < kLoaderHeaderSize || dibLength == 0 || dibAt > blockSize
        || dibLength > blockSize - dibAt) {
        UnmapViewOfFile(reply);
        return -1;
    }
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, dibLength);
    void* bytes = dib ? GlobalLock(dib) : nullptr;
    if (!bytes) {
        if (dib)
            GlobalFree(dib);
        UnmapViewOfFile(reply);
        return -1;
    }
    std::memcpy(bytes, reply + dibAt, dibLength);
    GlobalUnlock(dib);
    UnmapViewOfFile(reply);

    const int result = KitChangeFromDIB(bitmap, dib);
    if (result < 1) {
        GlobalFree(dib);
        return result;
    }
    // A load during which the decoder threw gave no trustworthy picture.
    if (GetLoaderField(header, kLoaderExceptionFlagAt) & 1) {
        KitFreeBitmap(bitmap);
        return 0;
    }
    InProcessLoadList::Add(path);
    return 1;
}

int LoadAwdOutOfProcess(LPCTSTR path, KitBitmap* bitmap)
{
    return LoadThroughFileLoader(
        LoaderBesideThisModule().c_str(), path, bitmap, kFileLoaderTimeout, nullptr);
}
