// platform/imaging/codecs/kit_postscript.cpp
//
// Encapsulated PostScript through Ghostscript, run as a program of its own: an interpreter of
// outside programs never runs in this process. It runs with -dSAFER (no file access beyond its
// input and output), limits on memory, processor time and output size, and is killed when it
// takes longer than kGhostscriptSeconds; it draws the bounding box at 72 dots per inch (one
// pixel a point) into a PPM file that the kit's PNM reader reads. The description comes from
// the %%BoundingBox comment alone, without running anything.
//
//   "%!PS" ... "%%BoundingBox: llx lly urx ury" ...   or the DOS binary header
//   C5 D0 D3 C6, PostScript offset:4, length:4 (little-endian), then previews.
#include "platform/imaging/codecs/kit_codec.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace glimmora::kit {
namespace {

constexpr int kGhostscriptSeconds = 60;
constexpr LONG kEpsDpi = 72;

// The PostScript part of the bytes: all of them, or the section a DOS binary header names.
bool PostScriptPart(const BYTE* d, size_t n, const BYTE** ps, size_t* size)
{
    if (n >= 30 && d[0] == 0xC5 && d[1] == 0xD0 && d[2] == 0xD3 && d[3] == 0xC6) {
        ByteReader r { d, n, true };
        const size_t offset = r.U32(4), length = r.U32(8);
        if (!r.Has(offset, length) || length < 4)
            return false;
        d += offset;
        n = length;
    }
    if (n < 4 || std::memcmp(d, "%!PS", 4) != 0)
        return false;
    *ps = d;
    *size = n;
    return true;
}

bool PsSniff(const BYTE* d, size_t n)
{
    const BYTE* ps;
    size_t size;
    return PostScriptPart(d, n, &ps, &size);
}

struct BoundingBox {
    long llx = 0, lly = 0, urx = 0, ury = 0;
};

// The first %%BoundingBox comment with four numbers ("(atend)" ones are looked for at the end
// too: the first one with numbers wins).
bool FindBoundingBox(const BYTE* d, size_t n, BoundingBox* box)
{
    static const char kKey[] = "%%BoundingBox:";
    const std::string text(reinterpret_cast<const char*>(d), n);
    for (size_t at = text.find(kKey); at != std::string::npos; at = text.find(kKey, at + 1)) {
        const size_t end = text.find_first_of("\r\n", at);
        const std::string line = text.substr(at + sizeof(kKey) - 1,
            end == std::string::npos ? std::string::npos : end - at - sizeof(kKey) + 1);
        double a, b, c, e;
        if (std::sscanf(line.c_str(), "%lf %lf %lf %lf", &a, &b, &c, &e) == 4 && c > a && e > b
            && c - a < 100000 && e - b < 100000) {
            box->llx = long(a);
            box->lly = long(b);
            box->urx = long(c + 0.999);
            box->ury = long(e + 0.999);
            return true;
        }
    }
    return false;
}

int PsDescribe(const BYTE* d, size_t n, int page, KitFileInfo* info)
{
    const BYTE* ps;
    size_t size;
    if (!PostScriptPart(d, n, &ps, &size))
        return KIT_ERROR_FILE_FORMAT;
    if (page != 1)
        return KIT_ERROR_PAGE_NOT_FOUND;
    BoundingBox box;
    if (!FindBoundingBox(ps, size, &box))
        return KIT_ERROR_IMAGE_TYPE; // PostScript without a box is a document, not a picture
    info->Format = KIT_FMT_EPS;
    info->Width = LONG((box.urx - box.llx) * kEpsDpi / 72);
    info->Height = LONG((box.ury - box.lly) * kEpsDpi / 72);
    info->BitsPerPixel = 24;
    info->Order = KIT_ORDER_BGR;
    info->XResolution = info->YResolution = kEpsDpi;
    info->TotalPages = 1;
    info->PageNumber = 1;
    SetCompression(info, "PostScript");
    return KIT_SUCCESS;
}

// A temporary file that goes with its owner.
struct TempFile {
    std::string path;
    ~TempFile()
    {
        if (!path.empty())
            unlink(path.c_str());
    }
    bool Make(const char* suffix)
    {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern
            = std::string(folder && *folder ? folder : "/tmp") + "/glimmora-eps-XXXXXX" + suffix;
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = mkstemps(name.data(), int(std::strlen(suffix)));
        if (fd < 0)
            return false;
        close(fd);
        path = name.data();
        return true;
    }
};

bool WriteAllTo(const std::string& path, const BYTE* d, size_t n)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(d, 1, n, f) == n;
    return std::fclose(f) == 0 && ok;
}

// Runs Ghostscript on input, drawing into output; true when it ended well in time.
bool RunGhostscript(const std::string& input, const std::string& output)
{
    const std::string device = "-sOutputFile=" + output;
    const std::string resolution = "-r" + std::to_string(kEpsDpi);
    const char* const argv[]
        = { "gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNOPROMPT", "-dEPSCrop",
              "-sDEVICE=ppmraw", resolution.c_str(), device.c_str(), "-f", input.c_str(), nullptr };
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // Only calls that are safe after fork in a threaded process, then the program.
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        rlimit memory { rlim_t(1) << 30, rlim_t(1) << 30 };
        setrlimit(RLIMIT_AS, &memory);
        rlimit cpu { kGhostscriptSeconds, kGhostscriptSeconds };
        setrlimit(RLIMIT_CPU, &cpu);
        rlimit written { rlim_t(1) << 30, rlim_t(1) << 30 };
        setrlimit(RLIMIT_FSIZE, &written);
        execvp("gs", const_cast<char* const*>(argv));
        _exit(127);
    }
    // Waits in steps of 10 ms up to the limit, then kills it.
    int status = 0;
    for (int waited = 0;; waited += 10) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0 && errno != EINTR)
            return false;
        if (waited >= kGhostscriptSeconds * 1000) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return false;
        }
        const timespec step { 0, 10 * 1000 * 1000 };
        nanosleep(&step, nullptr);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int PsLoad(LoadRequest& req, KitBitmap* bitmap)
{
    const BYTE* ps;
    size_t size;
    if (!PostScriptPart(req.data, req.size, &ps, &size))
        return KIT_ERROR_FILE_FORMAT;
    KitFileInfo described {};
    int rc = PsDescribe(req.data, req.size, req.page, &described);
    if (rc != KIT_SUCCESS)
        return rc;
    if (!KitIsSizeAllowed(described.Width, described.Height, 24))
        return KIT_ERROR_INV_RANGE;
    TempFile input, output;
    if (!input.Make(".eps") || !output.Make(".ppm") || !WriteAllTo(input.path, ps, size))
        return KIT_ERROR_FILE_WRITE;
    if (!RunGhostscript(input.path, output.path))
        return KIT_ERROR_FILE_FORMAT;
    std::vector<BYTE> pixels;
    rc = ReadFileBytes(output.path.c_str(), 0, &pixels);
    if (rc != KIT_SUCCESS)
        return rc;
    LoadRequest drawn = req;
    drawn.data = pixels.data();
    drawn.size = pixels.size();
    drawn.page = 1;
    KitFileInfo drawnInfo {};
    rc = kPnmCodec.info(drawn.data, drawn.size, 1, &drawnInfo);
    if (rc != KIT_SUCCESS)
        return KIT_ERROR_FILE_FORMAT;
    drawn.info = &drawnInfo;
    rc = kPnmCodec.load(drawn, bitmap);
    if (rc == KIT_SUCCESS)
        bitmap->XResolution = bitmap->YResolution = kEpsDpi;
    return rc;
}

} // namespace

const Codec kPostScriptCodec = { "PostScript", PsSniff, PsDescribe, PsLoad, nullptr, nullptr };

} // namespace glimmora::kit
