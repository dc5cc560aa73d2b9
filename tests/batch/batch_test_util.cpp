// tests/batch/batch_test_util.cpp
//
// Helpers of the batch tests.
#include "batch_test_util.h"

#include "batch/memory_stream.h"
#include "imagefile/bitmap_helpers.h"
#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace batch_test {
namespace {

namespace os = glimmora::os;

// The folder the fakes below refuse, and the calls they stand in for.
std::string g_refusedFolder;
// The calls found in the table when a RefusingDestination is made; the fakes pass on to them
// whatever they do not refuse.
ssize_t (*g_realWrite)(int, const void*, size_t) = nullptr;
int (*g_realOpen)(const char*, int, mode_t) = nullptr;

// The added slash keeps neighbours out: with "/t/out" refused, "/t/out/a" matches but "/t/out2/a"
// does not. The empty check matters, as a bare "/" would match every absolute path.
bool UnderRefusedFolder(const std::string& path)
{
    return !g_refusedFolder.empty() && path.rfind(g_refusedFolder + "/", 0) == 0;
}

// Empty when the link cannot be read, which counts as not refused. readlink adds no terminator, so
// the length comes from its return value.
std::string PathOfDescriptor(int fd)
{
    char link[64], target[PATH_MAX] = {};
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// write knows only a descriptor, so the path has to be looked up first.
ssize_t WriteToFullDisk(int fd, const void* buf, size_t count)
{
    if (UnderRefusedFolder(PathOfDescriptor(fd))) {
        errno = ENOSPC;
        return -1;
    }
    return g_realWrite(fd, buf, count);
}

// Refuses only opens that could write or create; plain reading goes through.
int OpenOnReadOnlyDisk(const char* path, int flags, mode_t mode)
{
    if ((flags & (O_WRONLY | O_RDWR | O_CREAT)) && path && UnderRefusedFolder(path)) {
        errno = EROFS;
        return -1;
    }
    return g_realOpen(path, flags, mode);
}

} // namespace

// The folder and saved calls are globals, so only one of these may live at a time.
RefusingDestination::RefusingDestination(const std::string& folder, bool full)
{
    g_refusedFolder = folder;
    g_realWrite = os::Calls().write;
    g_realOpen = os::Calls().open;
    if (full)
        os::Calls().write = WriteToFullDisk;
    else
        os::Calls().open = OpenOnReadOnlyDisk;
}

RefusingDestination::~RefusingDestination()
{
    os::Calls().write = g_realWrite;
    os::Calls().open = g_realOpen;
    g_refusedFolder.clear();
}

// The leading :: picks the global function; without it this one would call itself.
ComPtr<IStream> NewMemoryStream()
{
    return ::NewMemoryStream();
}

ComPtr<IStream> StreamOver(const std::vector<unsigned char>& bytes)
{
    return ::NewMemoryStream(bytes.data(), bytes.size());
}

std::vector<unsigned char> StreamBytes(IStream* stream)
{
    return MemoryStreamBytes(stream);
}

// Lowest byte first: 0x01020304 goes out as 04 03 02 01.
void PutDword(std::vector<unsigned char>& out, unsigned value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// One length byte, then the characters without a terminator, so a text may have at most 255 of
// them.
void PutString(std::vector<unsigned char>& out, const std::string& text)
{
    out.push_back(static_cast<unsigned char>(text.size())); // the tests keep texts short
    out.insert(out.end(), text.begin(), text.end());
}

bool WritePicture(const std::string& path, int w, int h, unsigned rgb, int format)
{
    KitBitmapPtr bitmap = NewBitmap(w, h, 24, rgb, nullptr);
    if (!bitmap)
        return false;
    const int rc = KitSaveFile(path.c_str(), bitmap.Get(), format, 24, 0, 0, nullptr);
    return rc == KIT_SUCCESS;
}

} // namespace batch_test
