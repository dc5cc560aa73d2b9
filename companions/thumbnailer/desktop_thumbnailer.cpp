// companions/thumbnailer/desktop_thumbnailer.cpp
//
// One file, one thumbnail: the image-file loader reads it as the grid's thumbnail maker does
// (a JPEG at the smallest DCT scale that still covers the size, a Photo CD at a small stored
// size, camera raw files developed), turned upright, resampled to fit SIZE x SIZE and written
// as 24-bit PNG. The kit writes beside OUTPUT and renames over it, so a desktop never sees a
// half-written thumbnail; a failed run removes nothing of a thumbnail already there, since the
// desktop asks only for files it has none of.
#include "companions/thumbnailer/desktop_thumbnailer.h"

#include "core/image_file_info.h"
#include "imagefile/image_loading.h"
#include "platform/imaging/kit.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The largest SIZE taken: the largest thumbnail the desktop keeps is 1024 pixels.
constexpr long kLargestSize = 4096;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void Say(const char* what, const std::string& name)
{
    std::fprintf(
        stderr, "glimmora-thumbnailer: %s%s%s\n", what, name.empty() ? "" : ": ", name.c_str());
}

int Usage()
{
    Say("usage: glimmora-thumbnailer -s SIZE INPUT OUTPUT", std::string());
    return kThumbnailerBadArguments;
}

// Fits the picture into size x size, keeping its proportions; a smaller picture keeps its size.
bool FitInto(KitBitmap* bitmap, long size)
{
    const LONG w = bitmap->Width, h = bitmap->Height;
    if (w <= size && h <= size)
        return true;
    const LONG fitW
        = w >= h ? LONG(size) : std::max<LONG>(1, LONG((LONGLONG(w) * size + h / 2) / h));
    const LONG fitH
        = w >= h ? std::max<LONG>(1, LONG((LONGLONG(h) * size + w / 2) / w)) : LONG(size);
    return KitResampleBitmap(bitmap, fitW, fitH) == KIT_SUCCESS;
}

} // namespace

std::string PathOfThumbnailerInput(const std::string& input)
{
    static const char kScheme[] = "file://";
    if (input.compare(0, sizeof kScheme - 1, kScheme) != 0) {
        // Another scheme ("sftp://...") names nothing this program can open.
        const size_t colon = input.find(':');
        const size_t slash = input.find('/');
        if (colon != std::string::npos && (slash == std::string::npos || colon < slash)
            && input.compare(colon, 3, "://") == 0)
            return std::string();
        return input;
    }
    std::string rest = input.substr(sizeof kScheme - 1);
    if (rest.compare(0, 9, "localhost") == 0)
        rest.erase(0, 9);
    if (rest.empty() || rest[0] != '/')
        return std::string(); // a file on another host
    std::string path;
    path.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        const int high = i + 2 < rest.size() ? HexDigit(rest[i + 1]) : -1;
        const int low = i + 2 < rest.size() ? HexDigit(rest[i + 2]) : -1;
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return std::string();
        path += char(high * 16 + low);
        i += 2;
    }
    return path;
}

int RunDesktopThumbnailer(const std::vector<std::string>& arguments)
{
    long size = 0;
    std::vector<std::string> names;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "-s" || a == "--size") {
            if (++i == arguments.size())
                return Usage();
            char* end = nullptr;
            errno = 0;
            size = std::strtol(arguments[i].c_str(), &end, 10);
            if (errno || end == arguments[i].c_str() || *end || size < 1 || size > kLargestSize)
                return Usage();
        } else {
            names.push_back(a);
        }
    }
    if (size == 0 || names.size() != 2 || names[0].empty() || names[1].empty())
        return Usage();

    const std::string path = PathOfThumbnailerInput(names[0]);
    if (path.empty()) {
        Say("not a local file", names[0]);
        return kThumbnailerUnreadable;
    }
    // Only the picture itself: an embedded preview is usually smaller than the desktop asks.
    CImageFileInfo info;
    KitBitmapPtr bitmap
        = LoadThumbnailImage(path.c_str(), &info, LONG(size), LONG(size), FALSE, nullptr);
    if (!bitmap || bitmap->Width < 1 || bitmap->Height < 1) {
        Say("cannot read the picture of", path);
        return kThumbnailerUnreadable;
    }
    if (!FitInto(bitmap.Get(), size)
        || (bitmap->BitsPerPixel != 24
            && KitColorResBitmap(bitmap.Get(), bitmap.Get(), 24, KIT_CRF_BYTE_ORDER_BGR, nullptr, 0)
                != KIT_SUCCESS)) {
        Say("cannot scale the picture of", path);
        return kThumbnailerUnreadable;
    }
    if (KitSaveFile(names[1].c_str(), bitmap.Get(), KIT_FMT_PNG, 24, 0, KIT_SAVE_OVERWRITE, nullptr)
        != KIT_SUCCESS) {
        Say("cannot write", names[1]);
        return kThumbnailerCannotWrite;
    }
    return kThumbnailerDone;
}
