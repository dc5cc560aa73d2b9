// album/thumbnails/shared_thumbnail_cache.cpp
//
// Names, checks, reads and writes of the shared thumbnail cache. A thumbnail is valid for a
// file when its Thumb::URI is the file's URI, its Thumb::MTime the file's modification time in
// whole seconds and, when it has one, its Thumb::Size the file's size in bytes; anything else
// (another file of the same name, a damaged PNG, an older picture) is a miss and is written
// over by the next thumbnail made. Nothing here holds state: the decoding workers call it
// from any thread.
#include "album/thumbnails/shared_thumbnail_cache.h"

#include "album/item_records.h"
#include "platform/win32/kernel/kernel.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace {

struct SizeClass {
    const char* folder;
    LONG pixels;
};
// Smallest first: the lookup also takes a larger class's thumbnail.
constexpr SizeClass kSizeClasses[] = {
    { "normal", 128 },
    { "large", 256 },
    { "x-large", 512 },
    { "xx-large", 1024 },
};

// The failures of this version of the readers; a later version that reads more formats uses
// another folder and so tries every file again.
constexpr const char* kFailFolder = "fail/glimmora-1.0";
constexpr const char* kSoftware = "Glimmora";
// The modification time's nanoseconds, an application key of ours beside the standard's.
constexpr const char* kNanosecondsKey = "X-Glimmora::MTime::Nanoseconds";
// A cached thumbnail is at most 1024 x 1024 pixels: a larger file is no thumbnail.
constexpr off_t kLargestThumbnailFile = 16 << 20;

// ---- MD5 (RFC 1321) ----------------------------------------------------------------------------

constexpr uint32_t kShift[64] = { 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,
    14, 20, 5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21 };
// floor(abs(sin(i + 1)) * 2^32)
constexpr uint32_t kSine[64] = { 0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf,
    0x4787c62a, 0xa8304613, 0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122,
    0xfd987193, 0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905,
    0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44,
    0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039,
    0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3,
    0x8f0ccc92, 0xffeff47d, 0x85845dd1, 0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82,
    0xbd3af235, 0x2ad7d2bb, 0xeb86d391 };

// Mixes one 64-byte block into the running state. The caller must pass whole blocks in order,
// since each result is the starting state of the next.
void Md5Block(uint32_t state[4], const unsigned char* block)
{
    uint32_t m[16];
    // Words are assembled low byte first whatever the processor's order: the bytes 61 62 63 80
    // give 0x80636261.
    for (int i = 0; i < 16; ++i)
        m[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8
            | uint32_t(block[i * 4 + 2]) << 16 | uint32_t(block[i * 4 + 3]) << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    // Each group of 16 steps has its own mixing function and its own order of reading the words.
    // Step 17, for example, reads word (5 * 17 + 1) % 16 = 6.
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The sum needs the old a, so it is taken before the variables shift along. The last line
        // of the step rotates it left; the shifts lie between 4 and 23, so neither shift reaches
        // the undefined 32.
        const uint32_t sum = a + f + kSine[i] + m[g];
        a = d;
        d = c;
        c = b;
        b += (sum << kShift[i]) | (sum >> (32 - kShift[i]));
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// ---- files
// ---------------------------------------------------------------------------------------

// mkdir -p of the folders below root (root included), each new one with mode 0700.
bool MakePrivateFolders(const std::string& folder)
{
    // Starting at 1 skips the leading slash, which would give an empty name. For "/a/b" the
    // folders made are "/a" at i = 2 and "/a/b" at i = 4.
    for (size_t i = 1; i <= folder.size(); ++i) {
        if (i != folder.size() && folder[i] != '/')
            continue;
        const std::string part = folder.substr(0, i);
        // EEXIST is accepted because most parents are usually there and another worker may make
        // the same folder at this moment. An existing folder keeps its mode.
        if (glimmora::os::Mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST is also reported for an ordinary file of that name, so the end result is checked to
    // be a folder.
    struct stat st { };
    return glimmora::os::Stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ReadSmallFile(const std::string& path, std::vector<BYTE>* bytes)
{
    const int fd = glimmora::os::Open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st { };
    // The open descriptor is examined, not the path, so the size belongs to the file being read
    // even if another one is renamed over it meanwhile. A PNG signature alone takes 8 bytes, hence
    // the lower bound.
    bool ok = glimmora::os::Fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 8
        && st.st_size <= kLargestThumbnailFile;
    if (ok) {
        bytes->resize(size_t(st.st_size));
        // A short read counts as a failure, so a truncated picture is not passed on.
        ok = glimmora::os::ReadAll(fd, bytes->data(), bytes->size()) == ssize_t(bytes->size());
    }
    glimmora::os::Close(fd);
    return ok;
}

std::string TextOf(const std::vector<BYTE>& png, const char* key)
{
    char value[4096];
    const int n = KitReadPngTextMemory(png.data(), png.size(), key, value, sizeof value);
    // A missing key and an empty text both come back as an empty string.
    return n > 0 ? std::string(value, size_t(n)) : std::string();
}

// Whether the text chunks of png name the file as stat saw it.
bool Describes(const std::vector<BYTE>& png, const std::string& uri, const struct stat& st)
{
    // The expected texts are never empty, so a PNG lacking either key is refused. Size and
    // nanoseconds below may be absent and are compared only when present.
    if (TextOf(png, "Thumb::URI") != uri
        || TextOf(png, "Thumb::MTime") != std::to_string(static_cast<long long>(st.st_mtime)))
        return false;
    const std::string size = TextOf(png, "Thumb::Size");
    if (!size.empty() && size != std::to_string(static_cast<long long>(st.st_size)))
        return false;
    // Our own thumbnails also carry the nanoseconds: a file changed twice in one second at the
    // same size (an orientation tag rewritten in place) is still told apart.
    const std::string nanoseconds = TextOf(png, kNanosecondsKey);
    return nanoseconds.empty()
        || nanoseconds == std::to_string(static_cast<long long>(st.st_mtim.tv_nsec));
}

BOOL WritePng(const std::string& target, const KitBitmap* bitmap,
    const std::vector<std::pair<std::string, std::string>>& texts)
{
    if (!MakePrivateFolders(glimmora::os::ParentFolderOf(target)))
        return FALSE;
    // The chunks only point into the strings of texts, which must stay unchanged until
    // KitSaveMemory has returned. Binding by reference in the loop matters: pointers into copies
    // would dangle.
    std::vector<KitPngText> chunks;
    for (const auto& [key, value] : texts)
        chunks.push_back(KitPngText { key.c_str(), value.c_str() });
    KitSaveOptions options {};
    options.Texts = chunks.data();
    options.TextCount = int(chunks.size());
    BYTE* data = nullptr;
    size_t size = 0;
    if (KitSaveMemory(&data, &size, bitmap, KIT_FMT_PNG, 0, 0, &options) != KIT_SUCCESS)
        return FALSE;
    // The callback reports success only when the full size was written. The encoded data is
    // released afterwards whether or not the replacement succeeded.
    const bool written = glimmora::os::ReplaceFile(target, 0600,
        [&](int fd) { return glimmora::os::WriteAll(fd, data, size) == ssize_t(size); });
    KitFreeMemory(data);
    return written ? TRUE : FALSE;
}

std::vector<std::pair<std::string, std::string>> KeysOf(
    const std::string& uri, const struct stat& st)
{
    return {
        { "Thumb::URI", uri },
        { "Thumb::MTime", std::to_string(static_cast<long long>(st.st_mtime)) },
        { "Thumb::Size", std::to_string(static_cast<long long>(st.st_size)) },
        { kNanosecondsKey, std::to_string(static_cast<long long>(st.st_mtim.tv_nsec)) },
    };
}

} // namespace

std::string Md5Hex(const std::string& bytes)
{
    uint32_t state[4] = { 0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476 };
    std::string padded = bytes;
    padded += char(0x80);
    // Padding leaves exactly 8 bytes of the last block for the length. A 3-byte text becomes 4
    // with the marker, 56 with zeros and 64 with the length; a 56-byte text no longer fits and
    // grows to 128, two blocks.
    while (padded.size() % 64 != 56)
        padded += char(0);
    // The length counts the original text in bits, without the padding, and is appended low byte
    // first: 3 bytes give 24.
    const uint64_t bits = uint64_t(bytes.size()) * 8;
    for (int i = 0; i < 8; ++i)
        padded += char((bits >> (8 * i)) & 0xFF);
    for (size_t at = 0; at < padded.size(); at += 64)
        Md5Block(state, reinterpret_cast<const unsigned char*>(padded.data() + at));
    std::string hex;
    char digits[3];
    for (uint32_t word : state)
        for (int i = 0; i < 4; ++i) {
            // Each word is printed low byte first, so 0x67452301 would read "01234567".
            std::snprintf(digits, sizeof digits, "%02x", (word >> (8 * i)) & 0xFF);
            hex += digits;
        }
    return hex;
}

std::string SharedThumbnailUri(const std::string& path)
{
    static const char kKept[] = "!$&'()*+,-./:=@_~";
    std::string uri = "file://";
    char escaped[4];
    // Works on bytes, not characters: a space becomes %20 and a UTF-8 "é" becomes %C3%A9. The
    // unsigned type keeps bytes above 127 from being sign-extended, which would overflow the two
    // digits. A percent sign is not in the kept set and becomes %25.
    for (unsigned char c : path) {
        // strchr also finds the terminator, so a zero byte has to be excluded first.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || (c != 0 && std::strchr(kKept, c))) {
            uri += char(c);
        } else {
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri;
}

std::string SharedThumbnailFolder()
{
    // The tests' home confines every file the product writes, the desktop's cache too.
    const char* home = std::getenv("GLIMMORA_HOME");
    if (home && *home)
        return std::string(home) + "/cache/thumbnails";
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is ignored, and the home folder is used instead.
    if (cache && *cache == '/')
        return std::string(cache) + "/thumbnails";
    const char* user = std::getenv("HOME");
    return std::string(user && *user ? user : "/tmp") + "/.cache/thumbnails";
}

// Starts from the largest class, which stays in force when no class covers the cell. A cell of 200
// x 150 gets "large" (256), one of 1500 x 900 keeps "xx-large" (1024).
CSharedThumbnailCache::CSharedThumbnailCache(LONG cx, LONG cy)
    : m_folder(kSizeClasses[std::size(kSizeClasses) - 1].folder)
    , m_pixels(kSizeClasses[std::size(kSizeClasses) - 1].pixels)
{
    const LONG longer = cx > cy ? cx : cy;
    for (const SizeClass& size : kSizeClasses) {
        if (size.pixels >= longer) {
            m_folder = size.folder;
            m_pixels = size.pixels;
            break;
        }
    }
}

std::string CSharedThumbnailCache::ThumbnailPath(const std::string& path, const char* folder)
{
    return SharedThumbnailFolder() + "/" + (folder ? folder : kFailFolder) + "/"
        + Md5Hex(SharedThumbnailUri(path)) + ".png";
}

CSharedThumbnailCache::Lookup CSharedThumbnailCache::Find(
    const std::string& path, KitBitmap** bitmap) const
{
    *bitmap = nullptr;
    struct stat st { };
    // Relative paths, vanished files and anything but regular files are plain misses, without a
    // look into the cache.
    if (path.empty() || path[0] != '/' || glimmora::os::Stat(path.c_str(), &st) != 0
        || !S_ISREG(st.st_mode))
        return kMiss;
    const std::string uri = SharedThumbnailUri(path);
    std::vector<BYTE> png;
    for (const SizeClass& size : kSizeClasses) {
        // Smaller classes are skipped, as their pictures would have to be enlarged. For m_pixels =
        // 256 the search runs through 256, 512 and 1024.
        if (size.pixels < m_pixels)
            continue;
        // If the chunks match but the picture cannot be decoded, the loop goes on to the next
        // larger class.
        if (ReadSmallFile(ThumbnailPath(path, size.folder), &png) && Describes(png, uri, st)) {
            KitBitmapPtr loaded = KitBitmapPtr::New();
            if (KitLoadMemory(png.data(), png.size(), loaded.Get(), 24, KIT_ORDER_BGR,
                    KIT_LOAD_ALLOCATE, nullptr, nullptr, nullptr, nullptr)
                == KIT_SUCCESS) {
                *bitmap = loaded.Detach();
                // Detach has passed ownership to the caller; on other paths the holder keeps the
                // bitmap and *bitmap stays null.
                return kHit;
            }
        }
    }
    // Looked up last, so a usable thumbnail wins over a noted failure.
    if (ReadSmallFile(ThumbnailPath(path, nullptr), &png) && Describes(png, uri, st))
        return kFailed;
    return kMiss;
}

BOOL CSharedThumbnailCache::Store(
    const std::string& path, const KitBitmap* picture, LONG width, LONG height) const
{
    struct stat st { };
    if (!picture || path.empty() || path[0] != '/' || glimmora::os::Stat(path.c_str(), &st) != 0
        || !S_ISREG(st.st_mode))
        return FALSE;
    // Resampling and colour conversion below work in place, so they are done on a copy.
    KitScopedBitmap copy;
    if (KitCopyBitmap(&copy, picture) != KIT_SUCCESS)
        return FALSE;
    // Kept from before the resampling, because they feed both the proportions and the fallback
    // size in the keys.
    const LONG w = copy.Width, h = copy.Height;
    int result = KIT_SUCCESS;
    // Pictures are only shrunk. The longer side becomes m_pixels and the other is rounded to
    // nearest: 4000 x 3000 at 256 gives (3000 * 256 + 2000) / 4000 = 192. The product is formed in
    // 64 bits, and a strip of 10000 x 10 at 128, which would round to 0, gets a height of 1.
    if (w > m_pixels || h > m_pixels) {
        const LONG fitW
            = w >= h ? m_pixels : std::max<LONG>(1, LONG((LONGLONG(w) * m_pixels + h / 2) / h));
        const LONG fitH
            = w >= h ? std::max<LONG>(1, LONG((LONGLONG(h) * m_pixels + w / 2) / w)) : m_pixels;
        result = KitResampleBitmap(&copy, fitW, fitH);
    }
    // Bitmaps of 24 and 32 bits are saved as they are; other depths are converted to 24 first.
    if (result == KIT_SUCCESS && copy.BitsPerPixel != 24 && copy.BitsPerPixel != 32)
        result = KitColorResBitmap(&copy, &copy, 24, KIT_CRF_BYTE_ORDER_BGR, nullptr, 0);
    BOOL written = FALSE;
    if (result == KIT_SUCCESS) {
        auto keys = KeysOf(SharedThumbnailUri(path), st);
        // A width or height that is not positive is replaced by that of the picture passed in.
        keys.emplace_back("Thumb::Image::Width", std::to_string(width > 0 ? width : w));
        keys.emplace_back("Thumb::Image::Height", std::to_string(height > 0 ? height : h));
        keys.emplace_back("Software", kSoftware);
        written = WritePng(ThumbnailPath(path, m_folder), &copy, keys);
    }
    return written;
}

BOOL CSharedThumbnailCache::StoreFailure(const std::string& path) const
{
    struct stat st { };
    if (path.empty() || path[0] != '/' || glimmora::os::Stat(path.c_str(), &st) != 0
        || !S_ISREG(st.st_mode))
        return FALSE;
    // The failure entry is a PNG of one pixel carrying the keys.
    KitScopedBitmap pixel;
    if (KitCreateBitmap(
            &pixel, KIT_MEMORY_CONVENTIONAL, 1, 1, 24, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT)
        != KIT_SUCCESS)
        return FALSE;
    // The same keys as for a thumbnail let Find check the note with Describes, so it stops
    // applying as soon as the file's time or size differs.
    auto keys = KeysOf(SharedThumbnailUri(path), st);
    keys.emplace_back("Software", kSoftware);
    const BOOL written = WritePng(ThumbnailPath(path, nullptr), &pixel, keys);
    return written;
}
